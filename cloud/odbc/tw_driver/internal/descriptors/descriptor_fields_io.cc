/*
 * Moves descriptor fields between the driver's records and an application's buffers or
 * pointer-sized arguments. A read or write of one field first asks the access table whether this
 * kind of descriptor allows it, then splits into header and record fields, and only record fields
 * have their record number checked. Reads go through a writer that fixes the byte width from the
 * member's type, while writes either store directly or call a record setter that applies further
 * rules. The whole-record routines skip the per-field table, and the setting one works on a copy
 * that replaces the stored record once all checks have passed.
 */
#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_fields_io.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/constants/descriptor_fields.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::MakeSuccessStatusRecord;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Inclusive limit on a counted name: 10005 is accepted and 10006 is refused.
constexpr SQLINTEGER kMaxNameLength = 10005;

// Explicit descriptors and a statement's two application descriptors share one category, so the
// access table treats all three alike.
std::int32_t CategoryOf(const DescriptorHandle& descriptor) {
  if (descriptor.kind == kImplementationRowDescriptor) {
    return kImplementationRowDescriptorCategory;
  }
  if (descriptor.kind == kImplementationParamDescriptor) {
    return kImplementationParamDescriptorCategory;
  }
  return kApplicationDescriptorCategory;
}

StatusRecord InvalidFieldRecord() {
  return StatusRecord("HY091", "Invalid descriptor field identifier");
}

// Decides whether the record number matters at all. Keep it in step with WriteHeaderField, whose
// default branch answers with the allocation type: a field listed here without a case there would
// be read as that value.
bool IsHeaderField(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_ARRAY_SIZE:
    case SQL_DESC_ARRAY_STATUS_PTR:
    case SQL_DESC_BIND_OFFSET_PTR:
    case SQL_DESC_BIND_TYPE:
    case SQL_DESC_ROWS_PROCESSED_PTR:
    case SQL_DESC_COUNT:
    case SQL_DESC_ALLOC_TYPE:
      return true;
    default:
      return false;
  }
}

// Writes one field value into the application's buffer at its width.
template <typename Length>
class FieldWriter {
 public:
  // `value` and `length` stay the application's memory and are only borrowed for the one call.
  // Length is the type the application's length variable has, 32 or 16 bits, so a store never runs
  // past it.
  FieldWriter(SQLPOINTER value, SQLINTEGER buffer_length, Length* length,
              bool wide_numbers)
      : value_(value),
        buffer_length_(buffer_length),
        length_(length),
        wide_numbers_(wide_numbers) {}

  // Without the flag the width written is that of T, so the declared type of a record member is
  // part of the interface: changing a 16-bit member to 32 bits would overrun a 2-byte buffer.
  template <typename T>
  StatusRecordOr<bool> Number(T number) {
    // The cast widens by value, so a signed number keeps its sign: SQL_WVARCHAR, -9 in two bytes,
    // is still -9 when read as an 8-byte SQLLEN.
    if (wide_numbers_) return Bytes(static_cast<SQLLEN>(number));
    return Bytes(number);
  }

  // Ignores the width flag, as a pointer already fills 8 bytes on a 64-bit platform.
  template <typename T>
  StatusRecordOr<bool> Pointer(T* pointer) {
    return Bytes(reinterpret_cast<SQLPOINTER>(pointer));
  }

  StatusRecordOr<bool> Text(const std::string& text) {
    StatusRecord record = StringValueToOutputBufferResponse(
        text.data(), static_cast<std::uint32_t>(text.size()), value_,
        static_cast<Length>(buffer_length_), length_);
    // A cut text also ends here: the shortened text and its full length have already been written,
    // yet the caller gets the warning record instead of a value.
    if (!record.IsEmpty()) return record;
    return true;
  }

 private:
  // The buffer length is not consulted for fixed-width values, so a call that passes 0 still gets
  // the whole value. The application must provide room for the field's width.
  template <typename T>
  StatusRecordOr<bool> Bytes(T data) {
    // Copying bytes puts no alignment demand on the application's buffer. With a null buffer the
    // length below is still reported, which lets a caller ask for the size alone.
    if (value_ != nullptr) std::memcpy(value_, &data, sizeof(T));
    StoreLength(length_, sizeof(T));
    return true;
  }

  SQLPOINTER value_;
  SQLINTEGER buffer_length_;
  Length* length_;
  bool wide_numbers_;
};

template <typename Length>
StatusRecordOr<bool> WriteHeaderField(const HeaderRecord& header,
                                      SQLSMALLINT field,
                                      FieldWriter<Length>& out) {
  switch (field) {
    case SQL_DESC_ARRAY_SIZE:
      return out.Number(header.array_size);
    case SQL_DESC_ARRAY_STATUS_PTR:
      return out.Pointer(header.array_status_ptr);
    case SQL_DESC_BIND_OFFSET_PTR:
      return out.Pointer(header.bind_offset_ptr);
    case SQL_DESC_BIND_TYPE:
      // The member is held wider than the field, so it is narrowed to give the 4 bytes an
      // application expects; passing it as it is would write 8.
      return out.Number(static_cast<SQLINTEGER>(header.bind_type));
    case SQL_DESC_ROWS_PROCESSED_PTR:
      return out.Pointer(header.rows_processed_ptr);
    case SQL_DESC_COUNT:
      return out.Number(header.count);
    default:  // SQL_DESC_ALLOC_TYPE
      return out.Number(header.alloc_type);
  }
}

// Relies on the caller having checked the access table, so the cases do not look at the
// descriptor's kind.
template <typename Length>
StatusRecordOr<bool> WriteRecordField(const DescriptorRecord& r,
                                      SQLSMALLINT field,
                                      FieldWriter<Length>& out) {
  switch (field) {
    case SQL_DESC_AUTO_UNIQUE_VALUE:
      return out.Number(r.auto_unique_value);
    case SQL_DESC_BASE_COLUMN_NAME:
      return out.Text(r.base_column_name);
    case SQL_DESC_BASE_TABLE_NAME:
      return out.Text(r.base_table_name);
    case SQL_DESC_CASE_SENSITIVE:
      return out.Number(r.case_sensitive);
    case SQL_DESC_CATALOG_NAME:
      return out.Text(r.catalog_name);
    case SQL_DESC_CONCISE_TYPE:
      return out.Number(r.concise_type);
    case SQL_DESC_DATA_PTR:
      return out.Pointer(r.data_ptr);
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      return out.Number(r.datetime_interval_code);
    case SQL_DESC_DATETIME_INTERVAL_PRECISION:
      return out.Number(r.datetime_interval_precision);
    case SQL_DESC_DISPLAY_SIZE:
      return out.Number(r.display_size);
    case SQL_DESC_FIXED_PREC_SCALE:
      return out.Number(r.fixed_prec_scale);
    case SQL_DESC_INDICATOR_PTR:
      return out.Pointer(r.indicator_ptr);
    case SQL_DESC_LABEL:
      return out.Text(r.label);
    case SQL_DESC_LENGTH:
      return out.Number(r.length);
    case SQL_DESC_LITERAL_PREFIX:
      return out.Text(r.literal_prefix);
    case SQL_DESC_LITERAL_SUFFIX:
      return out.Text(r.literal_suffix);
    case SQL_DESC_LOCAL_TYPE_NAME:
      return out.Text(r.local_type_name);
    case SQL_DESC_NAME:
      return out.Text(r.name);
    case SQL_DESC_NULLABLE:
      return out.Number(r.nullable);
    case SQL_DESC_NUM_PREC_RADIX:
      return out.Number(r.num_prec_radix);
    case SQL_DESC_OCTET_LENGTH:
      return out.Number(r.octet_length);
    case SQL_DESC_OCTET_LENGTH_PTR:
      return out.Pointer(r.octet_length_ptr);
    case SQL_DESC_PARAMETER_TYPE:
      return out.Number(r.parameter_type);
    case SQL_DESC_PRECISION:
      return out.Number(r.precision);
    case SQL_DESC_SCALE:
      return out.Number(r.scale);
    case SQL_DESC_SCHEMA_NAME:
      return out.Text(r.schema_name);
    case SQL_DESC_SEARCHABLE:
      return out.Number(r.searchable);
    case SQL_DESC_TABLE_NAME:
      return out.Text(r.table_name);
    case SQL_DESC_TYPE:
      return out.Number(r.type);
    case SQL_DESC_TYPE_NAME:
      return out.Text(r.type_name);
    case SQL_DESC_UNNAMED:
      return out.Number(r.unnamed);
    case SQL_DESC_UNSIGNED:
      return out.Number(r.unsigned_);
    case SQL_DESC_UPDATABLE:
      return out.Number(r.updatable);
    // Reached when the access table admits a field that has no case here; the caller then gets an
    // error, not an untouched buffer reported as success.
    default:
      return InvalidFieldRecord();
  }
}

// True only for an IRD whose first user is a statement still in its allocated state. An IRD
// without users passes as prepared, so a standalone one can be read.
bool IsUnpreparedRowDescriptor(const DescriptorHandle& descriptor) {
  if (descriptor.kind != kImplementationRowDescriptor) return false;
  std::optional<DescriptorUser> user = descriptor.FirstUser();
  return user && user->first != nullptr &&
         user->first->state == STMT_ALLOCATED;
}

template <typename Length>
StatusRecordOr<bool> GetDescFieldAs(const DescriptorHandle& d,
                                    SQLSMALLINT n, SQLSMALLINT field,
                                    SQLPOINTER value, SQLINTEGER buffer_length,
                                    Length* length, bool wide_numbers) {
  // The access check comes first, so a field this kind may not read gives HY091 whatever the
  // record number or statement state.
  if (!IsReadableDescriptorField(CategoryOf(d), field)) {
    TW_LOG(ERROR) << "GetDescField:: Invalid descriptor field identifier ";
    return InvalidFieldRecord();
  }
  FieldWriter<Length> out(value, buffer_length, length, wide_numbers);
  // Header fields leave before the index and preparation checks: SQL_DESC_COUNT can be read with
  // record -1, and on an unprepared statement's IRD.
  if (IsHeaderField(field)) return WriteHeaderField(d.header, field, out);
  // Record 0 passes this test, and also the next one even when the count is 0.
  if (n < 0) {
    TW_LOG(ERROR) << "GetDescField:: Invalid descriptor index (negative) ";
    return StatusRecord("07009", "Invalid descriptor index (negative)");
  }
  if (n > d.header.count) {
    StatusRecord record(
        "07009", "Invalid descriptor index (greater than SQL_DESC_COUNT)");
    TW_LOG(ERROR) << "GetDescField:: " << record.message;
    // The record is returned with an overriding return code, so reading record 3 of 2 ends as
    // SQL_NO_DATA. An application looping over records can take that as the end and not as an
    // error.
    return StatusRecordOr<bool>(record, SQL_NO_DATA);
  }
  // Comes after the count check, so on an unprepared statement a record above the count reports
  // 07009 and one within it reports HY007.
  if (IsUnpreparedRowDescriptor(d)) {
    TW_LOG(ERROR) << "GetDescField:: Associated statement is not prepared ";
    return StatusRecord("HY007", "Associated statement is not prepared");
  }
  // A record number within the count need not have a stored record: if only record 2 was set, the
  // count is 2 and record 1 reads as defaults.
  return WriteRecordField(d.RecordOrDefault(n), field, out);
}

// Goes through the signed type, so a negative number that the application cast to a pointer comes
// back negative.
std::intptr_t AsInteger(SQLPOINTER value) {
  return reinterpret_cast<std::intptr_t>(value);
}

// Keeps the low 16 bits of the argument, so 65537 arrives as 1.
SQLSMALLINT AsSmall(SQLPOINTER value) {
  return static_cast<SQLSMALLINT>(AsInteger(value));
}

StatusRecord SetHeaderField(DescriptorHandle& d, SQLSMALLINT field,
                            SQLPOINTER v) {
  HeaderRecord& h = d.header;
  switch (field) {
    case SQL_DESC_ARRAY_SIZE:
      // Unsigned and full width, so a size such as 1 << 40 survives.
      h.array_size = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(v));
      break;
    case SQL_DESC_ARRAY_STATUS_PTR:
      h.array_status_ptr = static_cast<SQLUSMALLINT*>(v);
      break;
    case SQL_DESC_BIND_OFFSET_PTR:
      h.bind_offset_ptr = static_cast<SQLLEN*>(v);
      break;
    case SQL_DESC_BIND_TYPE:
      // The field is 32 bits wide, so the upper half of the argument is dropped before the value
      // is widened for storage.
      h.bind_type = static_cast<SQLULEN>(static_cast<SQLINTEGER>(AsInteger(v)));
      break;
    case SQL_DESC_ROWS_PROCESSED_PTR:
      h.rows_processed_ptr = static_cast<SQLULEN*>(v);
      break;
    case SQL_DESC_COUNT: {
      const SQLSMALLINT count = AsSmall(v);
      // Lowering the count also removes records, and the descriptor then sets the count itself.
      // With records 1, 2 and 4 stored, a new count of 1 leaves record 1. A negative count takes
      // this path too and is refused there with 07009.
      if (count < h.count) return d.UnbindAllDescriptorRecordsFrom(count);
      // Raising the count creates no records; the added numbers read as defaults until they are
      // set.
      h.count = count;
      break;
    }
    // The allocation type is a header field but cannot be set. SetDescField's access check refuses
    // it earlier, and this branch covers any direct call.
    default:
      return InvalidFieldRecord();
  }
  return MakeSuccessStatusRecord();
}

// Fields tied to others or limited in their values go through the record's setters, whose result
// is returned unchanged. The rest are stored directly and cannot fail. The kind is passed on
// because the rules differ by descriptor: an IPD, for example, checks a data pointer without
// keeping it.
StatusRecord SetRecordField(DescriptorRecord& r, int kind, SQLSMALLINT field,
                            SQLPOINTER v, SQLINTEGER buffer_length) {
  switch (field) {
    case SQL_DESC_CONCISE_TYPE:
      return r.SetConciseType(AsSmall(v), kind);
    case SQL_DESC_TYPE:
      return r.SetType(AsSmall(v), kind);
    case SQL_DESC_DATA_PTR:
      return r.SetDataPointer(v, kind);
    case SQL_DESC_NUM_PREC_RADIX:
      return r.SetNumPrecRadix(static_cast<SQLINTEGER>(AsInteger(v)));
    case SQL_DESC_PARAMETER_TYPE:
      return r.SetParameterType(AsSmall(v));
    case SQL_DESC_UNNAMED:
      return r.SetUnnamed(AsSmall(v));
    case SQL_DESC_NAME:
      // The one field for which `buffer_length` has a meaning; the other cases carry their whole
      // value in the pointer argument.
      return SetName(r, static_cast<const SQLCHAR*>(v), buffer_length);
    case SQL_DESC_DATETIME_INTERVAL_PRECISION:
      r.datetime_interval_precision = static_cast<SQLINTEGER>(AsInteger(v));
      break;
    case SQL_DESC_LENGTH:
      r.length = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(v));
      break;
    case SQL_DESC_OCTET_LENGTH_PTR:
      r.octet_length_ptr = static_cast<SQLLEN*>(v);
      break;
    case SQL_DESC_INDICATOR_PTR:
      r.indicator_ptr = static_cast<SQLLEN*>(v);
      break;
    case SQL_DESC_OCTET_LENGTH:
      r.octet_length = static_cast<SQLLEN>(AsInteger(v));
      break;
    case SQL_DESC_PRECISION:
      r.precision = AsSmall(v);
      // Precision and scale each raise this flag, as SetDescRec does, and nothing in these
      // routines lowers it again.
      r.numeric_shape_set = true;
      break;
    case SQL_DESC_SCALE:
      r.scale = AsSmall(v);
      r.numeric_shape_set = true;
      break;
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      r.datetime_interval_code = AsSmall(v);
      break;
    default:
      TW_LOG(ERROR) << "SetDescField:: Invalid descriptor field identifier ";
      return InvalidFieldRecord();
  }
  return MakeSuccessStatusRecord();
}

// Appends a non-empty record to the descriptor and returns its code.
SQLRETURN Finish(DescriptorHandle& d, const char* context,
                 const StatusRecord& record) {
  if (!record.IsEmpty()) TW_LOG(ERROR) << context << ":: " << record.message;
  return odbc_internal::ToSqlReturn(d.diagnostics, record);
}

}  // namespace

StatusRecordOr<bool> GetDescField(const DescriptorHandle& descriptor,
                                  SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER buffer_length,
                                  SQLINTEGER* length, bool wide_numbers) {
  return GetDescFieldAs(descriptor, record, field, value, buffer_length,
                        length, wide_numbers);
}

// The type of `length` picks the overload and so the width of the reported length. The 16-bit
// buffer length is widened for the shared routine and narrowed back before text is written, which
// loses nothing.
StatusRecordOr<bool> GetDescField(const DescriptorHandle& descriptor,
                                  SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT buffer_length,
                                  SQLSMALLINT* length, bool wide_numbers) {
  return GetDescFieldAs(descriptor, record, field, value, buffer_length,
                        length, wide_numbers);
}

StatusRecord SetDescField(DescriptorHandle& d, SQLSMALLINT n,
                          SQLSMALLINT field, SQLPOINTER value,
                          SQLINTEGER buffer_length) {
  // Checked before anything is created, so a refused field leaves no new record behind.
  if (!IsSettableDescriptorField(CategoryOf(d), field)) {
    TW_LOG(ERROR) << "SetDescField:: Invalid descriptor field identifier ";
    return InvalidFieldRecord();
  }
  if (IsHeaderField(field)) return SetHeaderField(d, field, value);
  if (n < 0) {
    TW_LOG(ERROR) << "SetDescField:: Invalid descriptor index ";
    return StatusRecord("07009", "Invalid descriptor index");
  }
  if (!d.HasRecord(n)) {
    TW_LOG(INFO) << "SetDescField:: Descriptor record created";
    // Storing a record above the count raises the count to it: setting record 2 of an empty
    // descriptor gives a count of 2 while record 1 stays absent.
    d.SetDescriptorRecord(n, DescriptorRecord());
  }
  return SetRecordField(d.GetOrCreateRecord(n), d.kind, field, value,
                        buffer_length);
}

StatusRecord SetName(DescriptorRecord& record, const SQLCHAR* text,
                     SQLINTEGER length) {
  // Both length checks run before the text is looked at, so a bad length is reported even for a
  // null text, and the old name stays.
  if (length > kMaxNameLength) {
    TW_LOG(ERROR) << "SetName:: String data, right truncated";
    return StatusRecord("22001", "String data, right truncated");
  }
  // SQL_NTS is itself negative and has to be let through.
  if (length < 0 && length != SQL_NTS) {
    TW_LOG(ERROR) << "SetName:: Invalid buffer length";
    return StatusRecord("HY090", "Invalid buffer length");
  }
  if (text == nullptr) {
    record.AssignName(absl::string_view(), 0);
    return MakeSuccessStatusRecord();
  }
  const char* chars = reinterpret_cast<const char*>(text);
  // A counted name is read no further than its length, and ends early at a
  // terminator inside it.
  const std::size_t size = length == SQL_NTS
                               ? std::strlen(chars)
                               : strnlen(chars, static_cast<std::size_t>(length));
  // The requested length is handed over beside the text, and the two can differ: "ab\0cd" with
  // length 5 gives the text "ab" and the length 5.
  record.AssignName(absl::string_view(chars, size), length);
  return MakeSuccessStatusRecord();
}

SQLRETURN GetDescRec(DescriptorHandle& d, SQLSMALLINT n, SQLCHAR* name,
                     SQLSMALLINT buffer_length, SQLSMALLINT* name_length,
                     SQLSMALLINT* type, SQLSMALLINT* subtype, SQLLEN* length,
                     SQLSMALLINT* precision, SQLSMALLINT* scale,
                     SQLSMALLINT* nullable) {
  if (n < 0) {
    StatusRecord record("07009", "Invalid descriptor index (negative)");
    TW_LOG(ERROR) << "GetDescRec:: " << record.message;
    // Unlike GetDescField, this routine appends its own record, so the caller must not append it
    // again.
    d.diagnostics.AddStatusRecord(record);
    return SQL_ERROR;
  }
  if (n > d.header.count) {
    StatusRecord record(
        "07009", "Invalid descriptor index (greater than SQL_DESC_COUNT)");
    TW_LOG(ERROR) << "GetDescRec:: " << record.message;
    d.diagnostics.AddStatusRecord(record);
    return SQL_NO_DATA;
  }
  // A number within the count but without a stored record yields default values, not an error.
  const DescriptorRecord& r = d.RecordOrDefault(n);
  if (type != nullptr) *type = r.type;
  if (subtype != nullptr) *subtype = r.datetime_interval_code;
  // Reports the octet length; the record's separate `length` member is not returned here.
  if (length != nullptr) *length = r.octet_length;
  if (precision != nullptr) *precision = r.precision;
  if (scale != nullptr) *scale = r.scale;
  if (nullable != nullptr) *nullable = r.nullable;
  // The name comes last, so every other output is already filled in when the name has to be cut to
  // the buffer.
  StatusRecord record = StringValueToOutputBufferResponse(
      r.name.data(), static_cast<std::uint32_t>(r.name.size()), name,
      buffer_length, name_length);
  return odbc_internal::ToSqlReturn(d.diagnostics, record);
}

SQLRETURN SetDescRec(DescriptorHandle& d, SQLSMALLINT n, SQLSMALLINT type,
                     SQLSMALLINT subtype, SQLLEN length, SQLSMALLINT precision,
                     SQLSMALLINT scale, SQLPOINTER data, SQLLEN* string_length,
                     SQLLEN* indicator) {
  if (n < 0) {
    return Finish(d, "SetDescRec",
                  StatusRecord("07009", "Invalid descriptor index"));
  }
  // Creation happens outside the copy: if a later check fails, the new record remains with its
  // default values.
  if (!d.HasRecord(n)) d.SetDescriptorRecord(n, DescriptorRecord());
  // All changes go to this copy, so an early return leaves the stored record as it was.
  DescriptorRecord copy = d.RecordOrDefault(n);
  // The subtype must be in place before SetType, which needs it to resolve the two verbose types:
  // SQL_DATETIME with SQL_CODE_TIMESTAMP becomes the timestamp type, while a subtype of 4 is
  // refused with HY021.
  copy.datetime_interval_code = subtype;
  StatusRecord record = copy.SetType(type, d.kind);
  if (!record.IsEmpty()) return Finish(d, "SetDescRec", record);
  // Assigned after SetType so that the caller's numbers replace anything it filled in for the
  // type.
  copy.octet_length = length;
  copy.precision = precision;
  copy.scale = scale;
  copy.numeric_shape_set = true;
  copy.data_ptr = data;
  copy.octet_length_ptr = string_length;
  copy.indicator_ptr = indicator;
  // The pointers were stored directly and not through SetDataPointer, so the check is made here,
  // once all members have their final values. A timestamp with precision 3 and scale 0, for
  // instance, fails it.
  record = copy.ConsistencyCheck();
  if (!record.IsEmpty()) return Finish(d, "SetDescRec", record);
  // Assigns into the existing record instead of replacing the entry, so references to that record
  // held elsewhere stay valid and see the new values.
  d.GetOrCreateRecord(n) = std::move(copy);
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
