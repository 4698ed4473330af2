// Small constants shared across the driver: diagnostic class origins, the
// match-all catalog pattern, the service's table types that are reported as
// "TABLE", the Base64 alphabet and the two records the handle validators
// return for an unusable handle.
//
// The larger tables have headers of their own in this directory
// (statement attributes, descriptor types and fields, RANGE patterns,
// subject-token types, the cell model in ds_value.h).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DRIVER_CONSTANTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DRIVER_CONSTANTS_H_

#include <array>

#include "absl/strings/string_view.h"
#include "cloud/internal/base64_alphabet.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Class and subclass origins reported by SQLGetDiagField.
inline constexpr absl::string_view kOdbc3ClassOrigin = "ODBC 3.0";
inline constexpr absl::string_view kIsoClassOrigin = "ISO 9075";

// Stands in for an absent (null) catalog pattern argument.
inline constexpr absl::string_view kMatchAllPattern = "%";

// Service table types reported with the type "TABLE" (as is "BASE_TABLE").
inline constexpr std::array<absl::string_view, 3> kServiceTableTypes = {{
    "BASE TABLE",
    "CLONE",
    "TABLE",
}};

// The standard Base64 alphabet (RFC 4648), index to character.
inline constexpr absl::string_view kBase64Alphabet =
    ::korvel::cloud::internal::kBase64Alphabet;

// "HY000" "Invalid handle type": a handle whose type tag is not the one
// expected.
const odbc_internal::StatusRecord& InvalidHandleTypeRecord();
// "HY000" "Handle is null pointer".
const odbc_internal::StatusRecord& NullHandleRecord();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DRIVER_CONSTANTS_H_
