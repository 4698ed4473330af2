// One record of an ODBC descriptor: every SQL_DESC_* field of one column or
// parameter, and the bytes SQLPutData has collected for a parameter.
//
// The type fields (TYPE, CONCISE_TYPE, DATETIME_INTERVAL_CODE, PRECISION,
// SCALE, LENGTH, DATETIME_INTERVAL_PRECISION) move together: the setters
// below apply a type with everything it implies, and `ConsistencyCheck`
// says whether the combination can be bound. Setters that depend on the
// descriptor they live in take its kind (0 explicit, 1 IRD, 2 IPD, 3 ARD,
// 4 APD; 0, 3 and 4 are application kinds). Pointers are the application's
// and are never dereferenced here. A record has no lock: it is guarded by
// the lock of the call that reached its descriptor.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTORS_DESCRIPTOR_RECORD_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTORS_DESCRIPTOR_RECORD_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

static_assert(sizeof(SQLLEN) == 8, "the driver is built for 64-bit ODBC");

// Whether a descriptor of `kind` is an application descriptor (0, 3, 4).
bool IsApplicationDescriptorKind(int kind);

class DescriptorRecord {
 public:
  // Applies a concise type: a datetime or interval code sets every type
  // field; any other type goes to `SetOtherCType` (application kinds) or
  // `SetOtherSQLType` (implementation kinds). SQL_C_DEFAULT is accepted in
  // application descriptors only.
  odbc_internal::StatusRecord SetConciseType(SQLSMALLINT concise_type,
                                             int kind);
  // Applies SQL_DESC_TYPE; SQL_DATETIME and SQL_INTERVAL take the record's
  // current DATETIME_INTERVAL_CODE, which must name a known type.
  odbc_internal::StatusRecord SetType(SQLSMALLINT type, int kind);
  // Checks consistency, then stores the pointer (never in an IPD).
  odbc_internal::StatusRecord SetDataPointer(SQLPOINTER pointer, int kind);
  odbc_internal::StatusRecord SetDisplaySize(SQLSMALLINT type, SQLULEN length,
                                             SQLSMALLINT precision);
  odbc_internal::StatusRecord SetOctetLength(SQLSMALLINT type, SQLULEN length,
                                             SQLSMALLINT precision);
  odbc_internal::StatusRecord SetNumPrecRadix(SQLINTEGER value);
  odbc_internal::StatusRecord SetParameterType(SQLSMALLINT value);
  odbc_internal::StatusRecord SetUnnamed(SQLSMALLINT value);
  // A C type (application descriptors) or an SQL type (implementation
  // descriptors) that is neither datetime nor interval. `message` is the
  // text of the "HY021" record returned for an unknown type.
  odbc_internal::StatusRecord SetOtherCType(SQLSMALLINT type,
                                            const std::string& message);
  odbc_internal::StatusRecord SetOtherSQLType(SQLSMALLINT type,
                                              const std::string& message);
  // Sets NAME to the first `length` bytes of `text` (all of it for SQL_NTS
  // or a longer length) and UNNAMED to 0; an empty text or length 0 makes
  // the name empty and UNNAMED 1.
  void AssignName(absl::string_view text, SQLINTEGER length);
  // "HY021" "Inconsistent descriptor information", or success.
  odbc_internal::StatusRecord ConsistencyCheck() const;
  // Sets the implementation row fields of a catalog result column by name;
  // `type_info` for the columns of SQLGetTypeInfo's result, where
  // NUM_PREC_RADIX is an INTEGER.
  void PopulateCatalogColumn(absl::string_view column_name,
                             bool type_info = false);

  // Fields in the alphabetical order of their ODBC names.
  SQLINTEGER auto_unique_value = 0;
  std::string base_column_name;
  std::string base_table_name;
  SQLINTEGER case_sensitive = SQL_TRUE;
  std::string catalog_name;
  SQLSMALLINT concise_type = SQL_C_DEFAULT;
  SQLPOINTER data_ptr = nullptr;
  SQLSMALLINT datetime_interval_code = 0;
  SQLINTEGER datetime_interval_precision = 2;
  SQLLEN display_size = 16384;
  SQLSMALLINT fixed_prec_scale = 0;
  SQLLEN* indicator_ptr = nullptr;
  std::string label;
  SQLULEN length = 0;
  std::string literal_prefix;
  std::string literal_suffix;
  std::string local_type_name;
  std::string name;
  SQLSMALLINT nullable = SQL_NULLABLE;
  SQLINTEGER num_prec_radix = 0;
  SQLLEN octet_length = 0;
  SQLLEN* octet_length_ptr = nullptr;
  SQLSMALLINT parameter_type = SQL_PARAM_INPUT;
  SQLSMALLINT precision = 0;
  SQLSMALLINT rowver = 0;
  SQLSMALLINT scale = 0;
  std::string schema_name;
  SQLSMALLINT searchable = SQL_PRED_SEARCHABLE;
  std::string table_name;
  SQLSMALLINT type = SQL_C_DEFAULT;
  std::string type_name;
  SQLSMALLINT unnamed = SQL_NAMED;
  SQLSMALLINT unsigned_ = SQL_TRUE;
  SQLSMALLINT updatable = SQL_ATTR_READONLY;
  // Set when the application gave SQL_DESC_PRECISION or SQL_DESC_SCALE
  // itself (SQLSetDescField, SQLSetDescRec) after the type; setting the
  // type (SQLBindCol included) resets both fields and clears it. Results
  // read as SQL_C_NUMERIC take that precision and scale only then.
  bool numeric_shape_set = false;
  // Bytes of a data-at-execution parameter appended by SQLPutData so far.
  std::vector<std::uint8_t> put_data_buffer;
  // Set when SQLPutData supplied SQL_NULL_DATA for the parameter.
  bool put_data_is_null = false;
  // Set on an implementation parameter record the application described
  // (SQLBindParameter, SQLSetDescField, SQLSetDescRec): a preparation's
  // dry run fills only the records that are not.
  bool described_by_application = false;

 private:
  void ApplyDatetime(SQLSMALLINT sql_type, SQLSMALLINT c_type,
                     SQLSMALLINT code, int kind);
  void ApplyInterval(SQLSMALLINT sql_type, SQLSMALLINT c_type,
                     SQLSMALLINT code, int kind);
  void ApplyDefaultCType();
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTORS_DESCRIPTOR_RECORD_H_
