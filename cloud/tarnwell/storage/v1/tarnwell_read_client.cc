/*
 * Each operation merges the call's options over the stored ones, keeps the result installed as the
 * thread's current options for the length of the connection call, and returns the connection's
 * result unchanged.
 */
#include "cloud/tarnwell/storage/v1/tarnwell_read_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1 {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

// connection_ is declared before options_ and so initialized first; the second initializer has to
// read the member, because the parameter has been moved from by then.
TarnwellReadClient::TarnwellReadClient(
    std::shared_ptr<TarnwellReadConnection> connection, Options opts)
    : connection_(std::move(connection)),
      options_(internal::MergeOptions(std::move(opts), connection_->options())) {}

StatusOr<storage::ReadSession> TarnwellReadClient::CreateReadSession(
    storage::CreateReadSessionRequest const& request, Options opts) {
  internal::OptionsSpan span(internal::MergeOptions(std::move(opts), options_));
  return connection_->CreateReadSession(request);
}

StreamRange<storage::ReadRowsResponse> TarnwellReadClient::ReadRows(
    storage::ReadRowsRequest const& request, Options opts) {
  // The span ends on return, before the caller has walked the range.
  internal::OptionsSpan span(internal::MergeOptions(std::move(opts), options_));
  return connection_->ReadRows(request);
}

StatusOr<storage::SplitReadStreamResponse> TarnwellReadClient::SplitReadStream(
    storage::SplitReadStreamRequest const& request, Options opts) {
  internal::OptionsSpan span(internal::MergeOptions(std::move(opts), options_));
  return connection_->SplitReadStream(request);
}

}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel
