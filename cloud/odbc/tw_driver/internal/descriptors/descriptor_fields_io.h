// Reading and writing single descriptor fields and whole records.
//
// These routines hold the field tables' rules (which fields each kind of
// descriptor may read or set) and the widths the fields have in the
// application's buffers on 64-bit ODBC: 16-bit fields take 2 bytes, 32-bit
// fields 4, SQLLEN/SQLULEN fields and pointers 8, and the reported length
// is always the number of bytes written. The statement layer shares
// `GetDescField` (SQLColAttribute sets the width flag, which writes every
// numeric field as an 8-byte SQLLEN) and `SetDescField` (column binding).
// They run under the lock of the call that reached the descriptor and
// return their outcome without touching its diagnostics, except
// `GetDescRec` and `SetDescRec`, which append their records themselves.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTORS_DESCRIPTOR_FIELDS_IO_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTORS_DESCRIPTOR_FIELDS_IO_H_

#include <sql.h>
#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_record.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Writes field `field` of record `record` (header fields ignore the record
// number) into `value`, its length into `length` (each skipped when null).
// A value on success; "HY091", "07009" (SQL_NO_DATA above the count),
// "HY007" for an unprepared statement's IRD, or the text writer's record.
odbc_internal::StatusRecordOr<bool> GetDescField(
    const DescriptorHandle& descriptor, SQLSMALLINT record, SQLSMALLINT field,
    SQLPOINTER value, SQLINTEGER buffer_length, SQLINTEGER* length,
    bool wide_numbers);
odbc_internal::StatusRecordOr<bool> GetDescField(
    const DescriptorHandle& descriptor, SQLSMALLINT record, SQLSMALLINT field,
    SQLPOINTER value, SQLSMALLINT buffer_length, SQLSMALLINT* length,
    bool wide_numbers);

// Sets field `field` of record `record` to `value` (an integer or pointer
// carried in the pointer-sized argument; a text pointer for SQL_DESC_NAME,
// `buffer_length` bytes long). A missing record is created first and stays
// even when the setter then fails.
odbc_internal::StatusRecord SetDescField(DescriptorHandle& descriptor,
                                         SQLSMALLINT record, SQLSMALLINT field,
                                         SQLPOINTER value,
                                         SQLINTEGER buffer_length);

// Sets the record's name from `length` bytes of `text`, or up to its
// terminator for SQL_NTS; a null text gives an empty name. "22001" above
// 10005 bytes, "HY090" for another negative length.
odbc_internal::StatusRecord SetName(DescriptorRecord& record,
                                    const SQLCHAR* text, SQLINTEGER length);

SQLRETURN GetDescRec(DescriptorHandle& descriptor, SQLSMALLINT record,
                     SQLCHAR* name, SQLSMALLINT buffer_length,
                     SQLSMALLINT* name_length, SQLSMALLINT* type,
                     SQLSMALLINT* subtype, SQLLEN* length,
                     SQLSMALLINT* precision, SQLSMALLINT* scale,
                     SQLSMALLINT* nullable);

// Changes the record all at once or not at all (apart from creating it).
SQLRETURN SetDescRec(DescriptorHandle& descriptor, SQLSMALLINT record,
                     SQLSMALLINT type, SQLSMALLINT subtype, SQLLEN length,
                     SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data,
                     SQLLEN* string_length, SQLLEN* indicator);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTORS_DESCRIPTOR_FIELDS_IO_H_
