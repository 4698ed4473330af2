/*
 * Holds the header and query parameter operations behind a REST request. Names are lowercased when
 * an HttpHeaderName is built, so later comparisons and map lookups can be exact and still ignore
 * case. The request methods pass their headers to the free AddHeader and GetHeader, which keep one
 * entry per name and gather repeated values in it.
 */
#include "cloud/internal/rest_request.h"

#include <algorithm>
#include <cstring>

#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// Applies to each value separately, not to the joined line.
constexpr std::size_t kDebugValueBytes = 10;

std::string Lower(absl::string_view name) {
  // absl::AsciiStrToLower changes only "A" to "Z".
  return absl::AsciiStrToLower(name);
}

// Without a name the result is empty, and without values it is the name and a colon. Values "b"
// and "c" under "a" give "a: b,c".
std::string WireForm(HttpHeader const& h, std::size_t limit) {
  if (h.name().empty()) return {};
  if (h.values().empty()) return h.name().name() + ":";
  std::string out = h.name().name() + ": ";
  absl::StrAppend(&out, absl::StrJoin(h.values(), ",",
                                      [limit](std::string* o,
                                              std::string const& v) {
                                        // Copies at most limit bytes; npos takes the whole value.
                                        // With a limit of 10, "0123456789abc" becomes
                                        // "0123456789".
                                        o->append(v, 0, limit);
                                      }));
  return out;
}

}  // namespace

// A null pointer becomes an empty name, as a string_view must not be built from null here.
HttpHeaderName::HttpHeaderName(char const* name)
    : name_(Lower(name == nullptr ? absl::string_view() : name)) {}
HttpHeaderName::HttpHeaderName(std::string name)
    : name_(std::move(name)) {
  absl::AsciiStrToLower(&name_);
}
HttpHeaderName::HttpHeaderName(absl::string_view name) : name_(Lower(name)) {}

HttpHeader::HttpHeader(HttpHeaderName name) : name_(std::move(name)) {}
HttpHeader::HttpHeader(HttpHeaderName name, std::string value)
    : name_(std::move(name)) {
  values_.push_back(std::move(value));
}
HttpHeader::HttpHeader(HttpHeaderName name, std::vector<std::string> values)
    : name_(std::move(name)), values_(std::move(values)) {}

bool HttpHeader::HasName(absl::string_view name) const {
  return name_.name() == Lower(name);
}

bool HttpHeader::HasName(HttpHeader const& other) const {
  return name_ == other.name_;
}

HttpHeader& HttpHeader::MergeHeader(HttpHeader const& other) {
  // A header of another name is ignored silently; the caller gets no sign that nothing was merged.
  if (!HasName(other)) return *this;
  values_.insert(values_.end(), other.values_.begin(), other.values_.end());
  return *this;
}

HttpHeader& HttpHeader::MergeHeader(HttpHeader&& other) {
  if (!HasName(other)) return *this;
  // Moves the strings one by one, after which the values left in the other header are unspecified.
  values_.insert(values_.end(), std::make_move_iterator(other.values_.begin()),
                 std::make_move_iterator(other.values_.end()));
  return *this;
}

std::string HttpHeader::ToString() const {
  return WireForm(*this, std::string::npos);
}

std::string HttpHeader::DebugString() const {
  return WireForm(*this, kDebugValueBytes);
}

bool operator<(HttpHeader const& a, HttpHeader const& b) {
  // std::string compares through char_traits<char>, whose ordering is that
  // of unsigned char.
  return a.name_.name() < b.name_.name();
}

void AddHeader(HttpHeaders& headers, HttpHeader header) {
  auto it = headers.find(header.name());
  if (it == headers.end()) {
    // The key is a separate copy because the header, which holds the same name, is moved into the
    // map beside it.
    auto key = header.name();
    headers.emplace(std::move(key), std::move(header));
    return;
  }
  // Appends after the values already there; nothing is replaced and duplicates stay.
  it->second.MergeHeader(std::move(header));
}

// Returns a copy, so changing it leaves the map alone. "Content-Type" finds "content-type"; an
// unknown name gives a default header.
HttpHeader GetHeader(HttpHeaders const& headers, absl::string_view name) {
  auto it = headers.find(HttpHeaderName(name));
  if (it == headers.end()) return {};
  return it->second;
}

RestRequest::RestRequest(std::string path) : path_(std::move(path)) {}

RestRequest& RestRequest::SetPath(std::string path) & {
  path_ = std::move(path);
  return *this;
}

RestRequest& RestRequest::AddHeader(HttpHeaderName name, std::string value) & {
  return AddHeader(HttpHeader(std::move(name), std::move(value)));
}

RestRequest& RestRequest::AddHeader(HttpHeader header) & {
  rest_internal::AddHeader(headers_, std::move(header));
  return *this;
}

RestRequest& RestRequest::AddQueryParameter(std::string name,
                                            std::string value) & {
  // Kept in call order with repeated names allowed, and stored as given, with no escaping at this
  // point.
  parameters_.emplace_back(std::move(name), std::move(value));
  return *this;
}

HttpHeader RestRequest::GetHeader(absl::string_view name) const {
  return rest_internal::GetHeader(headers_, name);
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
