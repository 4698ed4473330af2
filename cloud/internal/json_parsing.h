// Reading single fields of parsed JSON credential documents with uniform
// errors. Every error is INVALID_ARGUMENT naming the field and the document;
// nothing here throws for a missing member or a value of the wrong type.
#ifndef KORVEL_CLOUD_INTERNAL_JSON_PARSING_H
#define KORVEL_CLOUD_INTERNAL_JSON_PARSING_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/internal/make_status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// Ordered (key, value) pairs a parser collects about what it reads (for
// example the source file), attached to the metadata of its errors.
class ErrorContext {
 public:
  using value_type = std::pair<std::string, std::string>;
  ErrorContext() = default;
  explicit ErrorContext(std::vector<value_type> pairs)
      : pairs_(std::move(pairs)) {}

  void push_back(value_type pair) { pairs_.push_back(std::move(pair)); }
  std::vector<value_type>::const_iterator begin() const {
    return pairs_.begin();
  }
  std::vector<value_type>::const_iterator end() const { return pairs_.end(); }
  bool empty() const { return pairs_.empty(); }

 private:
  std::vector<value_type> pairs_;
};

// Adds the pairs of `context` to `builder` in order; a key that is already
// present keeps its value.
ErrorInfoBuilder WithContext(ErrorInfoBuilder builder,
                             ErrorContext const& context);

// "cannot find `name` field in `object_name`".
Status MissingFieldError(std::string const& name,
                         std::string const& object_name,
                         ErrorContext const& context);
// "invalid type for `name` field in `object_name`".
Status InvalidTypeError(std::string const& name,
                        std::string const& object_name,
                        ErrorContext const& context);

// A field is absent when `json` is not an object or has no such member.
StatusOr<std::string> ValidateStringField(nlohmann::json const& json,
                                          std::string const& name,
                                          std::string const& object_name,
                                          ErrorContext const& context);
// As above, but an absent field gives `default_value`.
StatusOr<std::string> ValidateStringField(nlohmann::json const& json,
                                          std::string const& name,
                                          std::string const& object_name,
                                          std::string const& default_value,
                                          ErrorContext const& context);
// A JSON integer within the signed 32-bit range; a floating-point number or
// an integer outside the range is the wrong type.
StatusOr<std::int32_t> ValidateIntField(nlohmann::json const& json,
                                        std::string const& name,
                                        std::string const& object_name,
                                        ErrorContext const& context);
StatusOr<std::int32_t> ValidateIntField(nlohmann::json const& json,
                                        std::string const& name,
                                        std::string const& object_name,
                                        std::int32_t default_value,
                                        ErrorContext const& context);
// A JSON array whose elements are all strings.
StatusOr<std::vector<std::string>> ValidateStringArrayField(
    nlohmann::json const& json, std::string const& name,
    std::string const& object_name, ErrorContext const& context);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_JSON_PARSING_H
