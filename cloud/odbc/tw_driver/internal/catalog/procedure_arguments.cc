/*
 * Checks the catalog, schema and procedure names and packs them into a Procedure. The pointer
 * overload tests lengths, then null pointers, and only then turns the arguments into text; it
 * hands the texts to the string overload, which applies the emptiness checks and builds the value.
 * Refusals in both overloads go through one helper that logs and returns the record. The order of
 * the tests decides which error a caller with several bad arguments sees.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_arguments.h"

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

odbc_internal::StatusRecord Refuse(const std::string& state,
                                   const std::string& message) {
  TW_LOG(ERROR) << "ValidateProcedureColumnParameters:: " << message << ".";
  return odbc_internal::StatusRecord(state, message);
}

// Zero and SQL_NTS pass; -1 does not. A zero length is not an error here, but its empty text is
// refused later.
bool BadLength(SQLSMALLINT length) { return length < 0 && length != SQL_NTS; }

}  // namespace

odbc_internal::StatusRecordOr<Procedure> ValidateProcedureColumnParameters(
    const SQLCHAR* catalog, SQLSMALLINT catalog_length, const SQLCHAR* schema,
    SQLSMALLINT schema_length, const SQLCHAR* procedure,
    SQLSMALLINT procedure_length, SQLULEN metadata_id) {
  const auto hy090 = odbc_internal::SqlStateHY090();
  if (BadLength(catalog_length)) return Refuse(hy090, "Invalid catalog length");
  if (BadLength(schema_length)) return Refuse(hy090, "Invalid schema length");
  if (BadLength(procedure_length)) {
    return Refuse(hy090, "Invalid procedure name length");
  }
  // Any value other than SQL_TRUE selects pattern behaviour.
  const bool identifiers = metadata_id == SQL_TRUE;
  if (identifiers) {
    const auto hy009 = odbc_internal::SqlStateHY009();
    if (catalog == nullptr) return Refuse(hy009, "Catalog name cannot be NULL");
    if (schema == nullptr) return Refuse(hy009, "Schema name cannot be NULL");
    if (procedure == nullptr) {
      return Refuse(hy009, "Procedure name cannot be NULL");
    }
  }
  const std::string catalog_text = ReadNameArgument(catalog, catalog_length);
  // The null test leaves a missing catalog to the emptiness check, which answers "Catalog cannot
  // be empty".
  if (catalog != nullptr && HasSearchPatternCharacters(catalog_text)) {
    return Refuse(hy090, "Catalog name cannot be a search pattern");
  }
  std::string schema_text = ReadNameArgument(schema, schema_length);
  std::string procedure_text = ReadNameArgument(procedure, procedure_length);
  if (!identifiers) {
    // Keyed on the pointer, not on the text: an explicit "" stays empty and is refused below,
    // while a null pointer becomes "%".
    if (schema == nullptr) schema_text = "%";
    if (procedure == nullptr) procedure_text = "%";
  }
  return ValidateProcedureColumnParameters(catalog_text, schema_text,
                                           procedure_text);
}

odbc_internal::StatusRecordOr<Procedure> ValidateProcedureColumnParameters(
    const std::string& catalog, const std::string& schema,
    const std::string& procedure) {
  const auto hy000 = odbc_internal::SqlStateHY000();
  // Repeated here because callers can reach this overload directly with texts. Schema and
  // procedure are not tested for pattern characters, since "%" is a valid value for both.
  if (HasSearchPatternCharacters(catalog)) {
    return Refuse(odbc_internal::SqlStateHY090(),
                  "Catalog name cannot be a search pattern");
  }
  if (catalog.empty()) return Refuse(hy000, "Catalog cannot be empty");
  if (schema.empty()) return Refuse(hy000, "Dataset cannot be empty");
  if (procedure.empty()) return Refuse(hy000, "Procedure name cannot be empty");
  Procedure validated;
  validated.catalog = catalog;
  validated.schema = schema;
  validated.procedure_name = procedure;
  return validated;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
