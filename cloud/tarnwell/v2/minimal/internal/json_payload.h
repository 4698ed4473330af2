// The JSON bodies of the job calls that have one (insert a job, post a
// query): the model's written tree without the members the request names
// and without empty objects, serialised compactly.
//
// A listed name matches an object member at any depth, case included, but
// never a key of a "labels" or "structValues" object: those keys are the
// caller's own (a label or struct field called "location" stays); the
// filtering goes on inside their values. An object left with no members is
// dropped from its parent (member or array element); arrays always stay.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JSON_PAYLOAD_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JSON_PAYLOAD_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Filters `tree` in place as described above. A top-level object that loses
// every member stays as an empty object.
void FilterJsonPayload(nlohmann::json& tree,
                       std::vector<std::string> const& names);

// `text` read back (no comments, nesting capped) and filtered; a text that
// is not one JSON document gives a discarded value.
nlohmann::json SerializeJsonPayload(std::string const& text,
                                    std::vector<std::string> names);

// The body text of `tree` filtered by `names`: compact, non-ASCII text as
// its UTF-8 bytes. Text that is not valid UTF-8 gives INVALID_ARGUMENT
// "Request contains text that is not valid UTF-8", so nothing is sent.
StatusOr<std::string> JsonRequestBody(nlohmann::json tree,
                                      std::vector<std::string> const& names);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JSON_PAYLOAD_H
