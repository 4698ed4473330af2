/*
 * Builds the quoted INFORMATION_SCHEMA path after checking the names that go into it. Both name
 * checks run the same character scan with their own allowed set, and the path is joined only when
 * both pass.
 */
#include "cloud/odbc/tw_driver/internal/catalog/information_schema_path.h"

#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Each byte is tested as unsigned char, so the bytes of a non-ASCII letter such as "é" are above
// 127 and match no ASCII class.
template <typename Allowed>
bool AllOf(absl::string_view text, Allowed allowed) {
  // Without this an empty name would pass, since the loop would find nothing to reject.
  if (text.empty()) return false;
  for (char c : text) {
    if (!allowed(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

bool IsPlainProjectId(absl::string_view catalog) {
  return AllOf(catalog, [](unsigned char c) {
    return absl::ascii_isalnum(c) || c == '-' || c == '.' || c == ':';
  });
}

bool IsPlainDatasetId(absl::string_view dataset) {
  return AllOf(dataset,
               [](unsigned char c) { return absl::ascii_isalnum(c) || c == '_'; });
}

odbc_internal::StatusRecord CheckCatalogName(absl::string_view catalog) {
  if (IsPlainProjectId(catalog)) return odbc_internal::StatusRecord();
  TW_LOG(ERROR) << "CheckCatalogName:: Invalid catalog name";
  return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(),
                                     "Invalid catalog name");
}

odbc_internal::StatusRecordOr<std::string> InformationSchemaPath(
    absl::string_view catalog, absl::string_view dataset,
    absl::string_view view) {
  // The catalog is checked first, so when both names are bad the caller gets the catalog's
  // message.
  auto checked = CheckCatalogName(catalog);
  if (!checked.IsEmpty()) return checked;
  if (!IsPlainDatasetId(dataset)) {
    TW_LOG(ERROR) << "InformationSchemaPath:: Invalid dataset name: "
                  << dataset;
    return odbc_internal::StatusRecord(
        odbc_internal::SqlStateHY000(),
        absl::StrCat("Invalid dataset name: ", dataset));
  }
  // `view` is written as given, so it must be a fixed name chosen in code.
  return absl::StrCat("`", catalog, ".", dataset, ".INFORMATION_SCHEMA.", view,
                      "`");
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
