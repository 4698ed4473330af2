// The value types that describe one REST call before it reaches an HTTP
// client: a header name kept in ASCII lower case, a header with its list of
// values, the header map shared with the per-call context, and the request
// itself (path, headers and query parameters).
//
// The HTTP client reads a request and never changes it; the query parameters
// are stored unescaped and escaped only when the URL is built.
#ifndef KORVEL_CLOUD_INTERNAL_REST_REQUEST_H
#define KORVEL_CLOUD_INTERNAL_REST_REQUEST_H

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// A header name in ASCII lower case; only "A" to "Z" change, every other byte
// is kept as given.
class HttpHeaderName {
 public:
  HttpHeaderName() = default;
  HttpHeaderName(char const* name);         // NOLINT(google-explicit-constructor)
  HttpHeaderName(std::string name);         // NOLINT(google-explicit-constructor)
  HttpHeaderName(absl::string_view name);   // NOLINT(google-explicit-constructor)

  std::string const& name() const { return name_; }
  bool empty() const { return name_.empty(); }

  friend bool operator==(HttpHeaderName const& a, HttpHeaderName const& b) {
    return a.name_ == b.name_;
  }
  friend bool operator!=(HttpHeaderName const& a, HttpHeaderName const& b) {
    return !(a == b);
  }

 private:
  std::string name_;
};

// One header name with its ordered list of values (possibly none).
class HttpHeader {
 public:
  // The empty header: the "not found" answer of every lookup; never sent.
  HttpHeader() = default;
  explicit HttpHeader(HttpHeaderName name);
  HttpHeader(HttpHeaderName name, std::string value);
  HttpHeader(HttpHeaderName name, std::vector<std::string> values);

  HttpHeaderName const& name() const { return name_; }
  std::vector<std::string> const& values() const { return values_; }
  bool empty() const { return name_.empty(); }

  // True when the name equals `name` lower-cased.
  bool HasName(absl::string_view name) const;
  // True when both names are byte-equal.
  bool HasName(HttpHeader const& other) const;

  // Appends `other`'s values when it has the same name; otherwise does
  // nothing.
  HttpHeader& MergeHeader(HttpHeader const& other);
  HttpHeader& MergeHeader(HttpHeader&& other);

  // The wire form without line end: "" for an empty name, "name:" with no
  // values (which tells libcurl to leave out a header of its own), else
  // "name: v1,v2".
  std::string ToString() const;
  // As `ToString`, with each value cut to its first 10 bytes so that a token
  // never shows in full.
  std::string DebugString() const;

  friend bool operator==(HttpHeader const& a, HttpHeader const& b) {
    return a.name_ == b.name_ && a.values_ == b.values_;
  }
  friend bool operator!=(HttpHeader const& a, HttpHeader const& b) {
    return !(a == b);
  }
  // Orders by name only, bytes compared as unsigned characters, a prefix
  // first.
  friend bool operator<(HttpHeader const& a, HttpHeader const& b);

 private:
  HttpHeaderName name_;
  std::vector<std::string> values_;
};

struct HttpHeaderNameHash {
  std::size_t operator()(HttpHeaderName const& n) const {
    return std::hash<std::string>{}(n.name());
  }
};

// At most one entry per lower-cased name; iteration order means nothing.
using HttpHeaders =
    std::unordered_map<HttpHeaderName, HttpHeader, HttpHeaderNameHash>;

// Inserts `header`, or appends its values to the entry of the same name.
void AddHeader(HttpHeaders& headers, HttpHeader header);
// A copy of the entry named `name` (lower-cased), or the empty header.
HttpHeader GetHeader(HttpHeaders const& headers, absl::string_view name);

class RestRequest {
 public:
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  RestRequest() = default;
  explicit RestRequest(std::string path);

  std::string const& path() const { return path_; }
  HttpHeaders const& headers() const { return headers_; }
  Parameters const& parameters() const { return parameters_; }

  RestRequest& SetPath(std::string path) &;
  RestRequest&& SetPath(std::string path) && {
    return std::move(SetPath(std::move(path)));
  }
  RestRequest& AddHeader(HttpHeaderName name, std::string value) &;
  RestRequest&& AddHeader(HttpHeaderName name, std::string value) && {
    return std::move(AddHeader(std::move(name), std::move(value)));
  }
  RestRequest& AddHeader(HttpHeader header) &;
  RestRequest&& AddHeader(HttpHeader header) && {
    return std::move(AddHeader(std::move(header)));
  }
  // Appends the pair; duplicates and order are kept.
  RestRequest& AddQueryParameter(std::string name, std::string value) &;
  RestRequest&& AddQueryParameter(std::string name, std::string value) && {
    return std::move(AddQueryParameter(std::move(name), std::move(value)));
  }

  HttpHeader GetHeader(absl::string_view name) const;

 private:
  std::string path_;
  HttpHeaders headers_;
  Parameters parameters_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_REQUEST_H
