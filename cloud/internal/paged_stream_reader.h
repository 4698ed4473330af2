// Paged list calls as one stream of entries.
//
// A list call of a service answers one page at a time: each response holds a
// page of entries and, when more exist, the token the next request sends.
// `PagedStreamReader` hides the pages: it hands out the entries of the
// current page and, at the end of a page, fetches the next one (the fetcher
// runs the call's retry loop). `MakePagedStreamRange` builds the
// `StreamRange` over one reader; the range fetches its first page at once
// and re-installs the caller's options around every later fetch.
//
// A service that answers with the token it was just sent would make the
// stream fetch the same page forever; the reader ends the stream with
// INTERNAL "Repeated page token in <operation>" instead, after the entries of
// that page.
//
// The request needs a page token (a `page_token` string member, or the
// `set_page_token()` accessor of a generated message) and the response a
// next-page token (`next_page_token` member, or `mutable_next_page_token()`).
#ifndef KORVEL_CLOUD_INTERNAL_PAGED_STREAM_READER_H
#define KORVEL_CLOUD_INTERNAL_PAGED_STREAM_READER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cloud/internal/make_status.h"
#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename R, typename = void>
struct HasSetPageToken : std::false_type {};
template <typename R>
struct HasSetPageToken<R,
                       std::void_t<decltype(std::declval<R&>().set_page_token(
                           std::declval<std::string>()))>> : std::true_type {};

template <typename R, typename = void>
struct HasMutableNextPageToken : std::false_type {};
template <typename R>
struct HasMutableNextPageToken<
    R, std::void_t<decltype(*std::declval<R&>().mutable_next_page_token())>>
    : std::true_type {};

template <typename Request>
void SetPageToken(Request& request, std::string token) {
  if constexpr (HasSetPageToken<Request>::value) {
    request.set_page_token(std::move(token));
  } else {
    request.page_token = std::move(token);
  }
}

template <typename Response>
std::string TakeNextPageToken(Response& response) {
  if constexpr (HasMutableNextPageToken<Response>::value) {
    return std::move(*response.mutable_next_page_token());
  } else {
    return std::move(response.next_page_token);
  }
}

template <typename T, typename Request, typename Response>
class PagedStreamReader {
 public:
  // Fetches one page (with retries) under the given options.
  using PageFetcher =
      std::function<StatusOr<Response>(Options const&, Request const&)>;
  // Takes the entries out of a page, in order.
  using PageSplitter = std::function<std::vector<T>(Response)>;

  // `operation` names the list call in the repeated-token error.
  PagedStreamReader(Request request, PageFetcher fetcher, PageSplitter splitter,
                    std::string operation)
      : request_(std::move(request)),
        fetcher_(std::move(fetcher)),
        splitter_(std::move(splitter)),
        operation_(std::move(operation)) {}

  // The next entry, an OK status at the end, or the error that ends the
  // stream.
  std::variant<Status, T> GetNext(Options const& options) {
    if (position_ < page_.size()) return std::move(page_[position_++]);
    while (!last_page_) {
      std::string const sent = token_;
      SetPageToken(request_, std::move(token_));
      token_.clear();
      auto response = fetcher_(options, request_);
      if (!response) return std::move(response).status();
      token_ = TakeNextPageToken(*response);
      if (token_.empty()) last_page_ = true;
      if (!last_page_ && token_ == sent) {
        last_page_ = true;
        end_ = InternalError("Repeated page token in " + operation_,
                             KV_ERROR_INFO());
      }
      page_ = splitter_(*std::move(response));
      position_ = 0;
      if (!page_.empty()) return std::move(page_[position_++]);
    }
    return end_;
  }

 private:
  Request request_;
  PageFetcher fetcher_;
  PageSplitter splitter_;
  std::string operation_;
  std::vector<T> page_;
  std::size_t position_ = 0;
  std::string token_;
  bool last_page_ = false;
  Status end_;  // what the stream ends with after the last page
};

// A range over the pages of one list call. `options` are the call's options
// (saved when the call started); the range also captures the calling
// thread's call context, so make it on the thread of the list call.
template <typename T, typename Request, typename Response>
StreamRange<T> MakePagedStreamRange(
    std::shared_ptr<Options const> options, Request request,
    typename PagedStreamReader<T, Request, Response>::PageFetcher fetcher,
    typename PagedStreamReader<T, Request, Response>::PageSplitter splitter,
    std::string operation) {
  auto reader = std::make_shared<PagedStreamReader<T, Request, Response>>(
      std::move(request), std::move(fetcher), std::move(splitter),
      std::move(operation));
  if (!options) options = std::make_shared<Options const>();
  return MakeStreamRange<T>(
      [reader = std::move(reader), options = std::move(options)] {
        return reader->GetNext(*options);
      });
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_PAGED_STREAM_READER_H
