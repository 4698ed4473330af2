/*
 * Holds two tables of ODBC descriptor fields, one for reading and one for setting, and answers
 * whether a field is listed for a descriptor category. Both public predicates pass their own table
 * to one shared lookup, so they treat unknown categories and unlisted fields alike. The tables are
 * separate because neither can be derived from the other: some fields are read-only, and one is
 * settable without being readable.
 */
#include "cloud/odbc/tw_driver/internal/constants/descriptor_fields.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// An unknown category and an unlisted field both give false, so a caller can't tell the two apart
// from the result.
bool IsListed(const DescriptorFieldMap& fields, std::int32_t category,
              SQLSMALLINT field) {
  // Uses find because the map is const and operator[] would need to insert a missing category.
  auto it = fields.find(category);
  if (it == fields.end()) return false;
  // A linear scan is enough, as the longest list has 33 fields, and it leaves the stored order
  // free of any sorting rule.
  return std::find(it->second.begin(), it->second.end(), field) !=
         it->second.end();
}

}  // namespace

const DescriptorFieldMap& ReadableDescriptorFields() {
  // The static pointer is initialized once, even when several threads make the first call. Since
  // the map is never deleted, the returned reference stays valid while other static objects are
  // being destroyed at exit.
  static const DescriptorFieldMap* const fields = new DescriptorFieldMap{
      {kApplicationDescriptorCategory,
       {SQL_DESC_ALLOC_TYPE, SQL_DESC_ARRAY_SIZE, SQL_DESC_ARRAY_STATUS_PTR,
        SQL_DESC_BIND_OFFSET_PTR, SQL_DESC_BIND_TYPE, SQL_DESC_COUNT,
        SQL_DESC_CONCISE_TYPE, SQL_DESC_DATA_PTR,
        SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
        SQL_DESC_INDICATOR_PTR, SQL_DESC_LENGTH, SQL_DESC_NUM_PREC_RADIX,
        SQL_DESC_OCTET_LENGTH, SQL_DESC_OCTET_LENGTH_PTR, SQL_DESC_PRECISION,
        SQL_DESC_SCALE, SQL_DESC_TYPE}},
      {kImplementationRowDescriptorCategory,
       {SQL_DESC_ALLOC_TYPE, SQL_DESC_ARRAY_STATUS_PTR, SQL_DESC_COUNT,
        SQL_DESC_ROWS_PROCESSED_PTR, SQL_DESC_AUTO_UNIQUE_VALUE,
        SQL_DESC_BASE_COLUMN_NAME, SQL_DESC_BASE_TABLE_NAME,
        SQL_DESC_CASE_SENSITIVE, SQL_DESC_CATALOG_NAME, SQL_DESC_CONCISE_TYPE,
        SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
        SQL_DESC_DISPLAY_SIZE, SQL_DESC_FIXED_PREC_SCALE, SQL_DESC_LABEL,
        SQL_DESC_LENGTH, SQL_DESC_LITERAL_PREFIX, SQL_DESC_LITERAL_SUFFIX,
        SQL_DESC_LOCAL_TYPE_NAME, SQL_DESC_NAME, SQL_DESC_NULLABLE,
        SQL_DESC_NUM_PREC_RADIX, SQL_DESC_OCTET_LENGTH, SQL_DESC_PRECISION,
        SQL_DESC_SCALE, SQL_DESC_SCHEMA_NAME, SQL_DESC_SEARCHABLE,
        SQL_DESC_TABLE_NAME, SQL_DESC_TYPE, SQL_DESC_TYPE_NAME,
        SQL_DESC_UNNAMED, SQL_DESC_UNSIGNED, SQL_DESC_UPDATABLE}},
      {kImplementationParamDescriptorCategory,
       {SQL_DESC_ALLOC_TYPE, SQL_DESC_ARRAY_STATUS_PTR, SQL_DESC_COUNT,
        SQL_DESC_ROWS_PROCESSED_PTR, SQL_DESC_CASE_SENSITIVE,
        SQL_DESC_CONCISE_TYPE, SQL_DESC_DATETIME_INTERVAL_CODE,
        SQL_DESC_DATETIME_INTERVAL_PRECISION, SQL_DESC_FIXED_PREC_SCALE,
        SQL_DESC_LENGTH, SQL_DESC_LOCAL_TYPE_NAME, SQL_DESC_NAME,
        SQL_DESC_NULLABLE, SQL_DESC_NUM_PREC_RADIX, SQL_DESC_OCTET_LENGTH,
        SQL_DESC_PARAMETER_TYPE, SQL_DESC_PRECISION, SQL_DESC_SCALE,
        SQL_DESC_TYPE, SQL_DESC_TYPE_NAME, SQL_DESC_UNNAMED,
        SQL_DESC_UNSIGNED}},
  };
  return *fields;
}

const DescriptorFieldMap& SettableDescriptorFields() {
  // The application list is the readable one without SQL_DESC_ALLOC_TYPE, and the row list keeps
  // just two pointer fields. The parameter list is not a subset of its readable list: it has
  // SQL_DESC_DATA_PTR, which the readable one lacks.
  static const DescriptorFieldMap* const fields = new DescriptorFieldMap{
      {kApplicationDescriptorCategory,
       {SQL_DESC_ARRAY_SIZE, SQL_DESC_ARRAY_STATUS_PTR,
        SQL_DESC_BIND_OFFSET_PTR, SQL_DESC_BIND_TYPE, SQL_DESC_COUNT,
        SQL_DESC_CONCISE_TYPE, SQL_DESC_DATA_PTR,
        SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
        SQL_DESC_INDICATOR_PTR, SQL_DESC_LENGTH, SQL_DESC_NUM_PREC_RADIX,
        SQL_DESC_OCTET_LENGTH, SQL_DESC_OCTET_LENGTH_PTR, SQL_DESC_PRECISION,
        SQL_DESC_SCALE, SQL_DESC_TYPE}},
      {kImplementationRowDescriptorCategory,
       {SQL_DESC_ARRAY_STATUS_PTR, SQL_DESC_ROWS_PROCESSED_PTR}},
      {kImplementationParamDescriptorCategory,
       {SQL_DESC_ARRAY_STATUS_PTR, SQL_DESC_COUNT, SQL_DESC_ROWS_PROCESSED_PTR,
        SQL_DESC_CONCISE_TYPE, SQL_DESC_DATA_PTR,
        SQL_DESC_DATETIME_INTERVAL_CODE, SQL_DESC_DATETIME_INTERVAL_PRECISION,
        SQL_DESC_LENGTH, SQL_DESC_NAME, SQL_DESC_NUM_PREC_RADIX,
        SQL_DESC_OCTET_LENGTH, SQL_DESC_PARAMETER_TYPE, SQL_DESC_PRECISION,
        SQL_DESC_SCALE, SQL_DESC_TYPE, SQL_DESC_UNNAMED}},
  };
  return *fields;
}

bool IsReadableDescriptorField(std::int32_t category, SQLSMALLINT field) {
  return IsListed(ReadableDescriptorFields(), category, field);
}

// For category 2 and SQL_DESC_DATA_PTR this gives true while IsReadableDescriptorField gives
// false, so a settable field must not be assumed readable.
bool IsSettableDescriptorField(std::int32_t category, SQLSMALLINT field) {
  return IsListed(SettableDescriptorFields(), category, field);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
