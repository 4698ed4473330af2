/*
 * Refuses writes and comparisons whose types do not match, and words the refusals. One pass,
 * `StatementTypeRefusal`, works from the SQL text alone. The other is generated SQL: triggers that
 * call `tw_check_value` for the columns of a new or changed row, with the column's schema spelled
 * out as arguments. A failed check raises an SQLite error and leaves the same message in a
 * thread-local, where `TakeValueRefusal` finds it. `RegisterValueChecks` must have run on a
 * connection before a write there fires the triggers.
 */
#include "testing/fake_service/rest/value_checks.h"

#include <cstdint>
#include <string>

#include "absl/strings/numbers.h"
#include "testing/fake_service/rest/fake_catalog.h"
#include "testing/fake_service/rest/row_writer.h"
#include "testing/fake_service/rest/type_mixing.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// SQLite runs the check function on the thread that steps the statement, so the message must be
// taken on that same thread. A later refusal overwrites an earlier one, but a check that passes
// does not clear it.
thread_local std::string last_refusal;

// Reads strings and integers alike, so a `maxLength` of "10" and one of 10 give the same text. An
// absent member and one of another kind both give an empty string.
std::string Member(nlohmann::json const& j, char const* key) {
  auto it = j.find(key);
  if (it == j.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return {};
}

// Gives 0 for an absent or unparsable number, which `Check` takes as "no limit declared" for a
// length or precision.
std::int64_t IntMember(nlohmann::json const& j, char const* key) {
  std::int64_t v = 0;
  return absl::SimpleAtoi(Member(j, key), &v) ? v : 0;
}

// Doubles each single quote, so O'Neil becomes 'O''Neil' and stays one literal inside the
// trigger's SQL.
std::string SqlText(std::string const& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Counts the bytes that do not have the form 10xxxxxx, which marks a UTF-8 continuation byte. A
// three-byte character therefore adds 1, not 3.
std::size_t CodePoints(unsigned char const* text, int bytes) {
  std::size_t n = 0;
  for (int i = 0; i < bytes; ++i) n += (text[i] & 0xC0) != 0x80;
  return n;
}


// Integer digits a NUMERIC(p, s) or BIGNUMERIC(p, s) value may have.
std::int64_t IntegerDigits(std::string const& type, std::int64_t precision,
                           std::int64_t scale) {
  // NUMERIC(5, 2) leaves 5 - 2 = 3 integer digits. Without a precision the scale is ignored.
  if (precision > 0) return precision - scale;
  return type == "NUMERIC" ? 29 : 38;
}

// The column as rebuilt from the trigger's arguments. A `max_length` or `precision` of 0 means
// none was declared; `field` holds the same facts as JSON, for the wording of messages.
struct Column {
  std::string name;
  std::string type;
  bool required = false;
  std::int64_t max_length = 0;
  std::int64_t precision = 0;
  std::int64_t scale = 0;
  nlohmann::json field;
};

// The refusal of `v` by the column; empty when it fits.
std::string Check(Column const& c, sqlite3_value* v) {
  // The storage class has to be read before `sqlite3_value_text`, which may convert the value and
  // leave its type undefined.
  auto const storage = sqlite3_value_type(v);
  // NULL is settled here for every type, so the branches below see only real values.
  if (storage == SQLITE_NULL) {
    if (!c.required) return {};
    return "Required column " + c.name + " of type " + ColumnTypeText(c.field) +
           " cannot be set to NULL";
  }
  auto const& t = c.type;
  if (t == "INT64") {
    if (storage != SQLITE_INTEGER) return AssignmentRefusal(StorageTypeName(storage), c.field);
  } else if (t == "BOOL") {
    if (storage != SQLITE_INTEGER) return AssignmentRefusal(StorageTypeName(storage), c.field);
    auto const i = sqlite3_value_int64(v);
    // A BOOL is held as the integer 0 or 1. An INT64 of 1 looks just like TRUE at this point, so
    // only the pass over the statement text can tell them apart; 2 is refused here.
    if (i != 0 && i != 1) return AssignmentRefusal("INT64", c.field);
  } else if (t == "FLOAT64") {
    // The fake keeps the values no REAL holds as their names.
    std::string text;
    if (storage == SQLITE_TEXT) {
      text = reinterpret_cast<char const*>(sqlite3_value_text(v));
    }
    bool const special = text == "NaN" || text == "Infinity" || text == "-Infinity";
    if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT && !special) {
      return AssignmentRefusal(StorageTypeName(storage), c.field);
    }
  } else if (t == "NUMERIC" || t == "BIGNUMERIC") {
    // Blobs go first, because `sqlite3_value_text` would hand back their bytes as if they were
    // text.
    if (storage == SQLITE_BLOB) return AssignmentRefusal("BYTES", c.field);
    auto const* raw = reinterpret_cast<char const*>(sqlite3_value_text(v));
    std::string plain;
    if (raw == nullptr || !PlainDecimalText(raw, plain)) {
      return AssignmentRefusal("STRING", c.field);
    }
    // The index of the point, or the whole length without one. For "-123.45" it is 4, and less 1
    // for the sign that makes 3 integer digits, which just fits NUMERIC(5, 2).
    auto const digits = plain.find('.') == std::string::npos
                            ? plain.size()
                            : plain.find('.');
    auto const sign = !plain.empty() && plain[0] == '-' ? 1u : 0u;
    // A lone 0 before the point does not count as a digit, so 0.25 fits NUMERIC(2, 2), whose limit
    // is 2 - 2 = 0.
    bool const zero = plain.compare(sign, std::string::npos, "0") == 0 ||
                      plain.compare(sign, 2, "0.") == 0;
    auto const integer_digits = zero ? 0 : static_cast<std::int64_t>(digits - sign);
    if (integer_digits > IntegerDigits(t, c.precision, c.scale)) {
      return "Value " + plain + " of type " + t + " is out of range for column " +
             c.name + ", which has type " + ColumnTypeText(c.field);
    }
  } else if (t == "STRING") {
    if (storage != SQLITE_TEXT) return AssignmentRefusal(StorageTypeName(storage), c.field);
    // The text is fetched before `sqlite3_value_bytes`, so that the byte count belongs to this
    // UTF-8 form.
    auto const* text = sqlite3_value_text(v);
    auto const length = CodePoints(text, sqlite3_value_bytes(v));
    if (c.max_length > 0 && length > static_cast<std::size_t>(c.max_length)) {
      return "Value of type STRING of length " + std::to_string(length) +
             " cannot be assigned to " + c.name + ", which has type " +
             ColumnTypeText(c.field);
    }
  } else if (t == "BYTES") {
    if (storage != SQLITE_BLOB) return AssignmentRefusal(StorageTypeName(storage), c.field);
    // BYTES are measured in bytes where STRING is measured in characters: b'abc' has length 3 and
    // fails BYTES(2).
    auto const length = sqlite3_value_bytes(v);
    if (c.max_length > 0 && length > c.max_length) {
      return "Value of type BYTES of length " + std::to_string(length) +
             " cannot be assigned to " + c.name + ", which has type " +
             ColumnTypeText(c.field);
    }
  } else if (t == "DATE" || t == "TIME" || t == "DATETIME" || t == "TIMESTAMP") {
    if (storage != SQLITE_TEXT) return AssignmentRefusal(StorageTypeName(storage), c.field);
    auto const* raw = reinterpret_cast<char const*>(sqlite3_value_text(v));
    std::string stored;
    // Only the verdict matters here; the text put in `stored` is dropped, as this check does not
    // change what is written.
    if (raw == nullptr || !StoredParameterText(t, raw, stored)) {
      return AssignmentRefusal("STRING", c.field);
    }
  }
  // Types with no branch above, ARRAY and STRUCT among them, are checked for NULL only.
  return {};
}

// tw_check_value(value, name, type, mode, max_length, precision, scale).
void CheckValueFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto text = [&](int i) {
    auto const* t = reinterpret_cast<char const*>(sqlite3_value_text(argv[i]));
    return std::string(t == nullptr ? "" : t);
  };
  Column c;
  c.name = text(1);
  c.type = text(2);
  c.required = text(3) == "REQUIRED";
  c.max_length = sqlite3_value_int64(argv[4]);
  c.precision = sqlite3_value_int64(argv[5]);
  c.scale = sqlite3_value_int64(argv[6]);
  // Rebuilds enough of the schema field for `ColumnTypeText`. Limits of 0 are left out, so an
  // unlimited column reads STRING and not STRING(0).
  c.field = {{"name", c.name}, {"type", c.type}, {"mode", text(3)}};
  if (c.max_length > 0) c.field["maxLength"] = std::to_string(c.max_length);
  if (c.precision > 0) {
    c.field["precision"] = std::to_string(c.precision);
    c.field["scale"] = std::to_string(c.scale);
  }
  auto const refusal = Check(c, argv[0]);
  if (refusal.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  // The message is kept before the error is raised. SQLite makes its own copy of the error text,
  // so the local string may end with this call.
  last_refusal = refusal;
  sqlite3_result_error(ctx, refusal.c_str(), static_cast<int>(refusal.size()));
}

// SQLite trigger names are unique per database, not per table, so the table is part of the name:
// `tw_check_insert:orders`.
std::string TriggerName(std::string const& table, char const* what) {
  return FakeCatalog::Quote("tw_check_" + std::string(what) + ":" + table);
}

// REPEATED wins over the element type, so an array of INT64 is simply "ARRAY" to the checks.
std::string FieldType(nlohmann::json const& field) {
  if (Member(field, "mode") == "REPEATED") return "ARRAY";
  return CanonicalTypeName(Member(field, "type"));
}

// The written column a refusal of the text names; null when unknown.
nlohmann::json const* TargetField(AssignedValue const& v,
                                  nlohmann::json const& fields) {
  // A value without a column name is matched by its position in the schema; a position past the
  // last field gives null.
  if (v.column.empty()) {
    return v.position < fields.size() ? &fields[v.position] : nullptr;
  }
  for (auto const& f : fields) {
    if (Member(f, "name") == v.column) return &f;
  }
  return nullptr;
}

}  // namespace

// The count of 7 must match the arguments written by `ValueCheckTriggersSql`, or SQLite rejects
// the call.
void RegisterValueChecks(sqlite3* db) {
  sqlite3_create_function(db, "tw_check_value", 7, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                          nullptr, CheckValueFunction, nullptr, nullptr);
}

// Take the message as soon as a statement fails. One left behind would still be here after a
// later, unrelated error.
std::string TakeValueRefusal() {
  std::string out;
  out.swap(last_refusal);
  return out;
}

// Adds the length or precision first and the mode last, so a repeated STRING of `maxLength` 10
// reads ARRAY<STRING(10)>. Struct members recurse and carry their own modes.
std::string ColumnTypeText(nlohmann::json const& field) {
  auto type = CanonicalTypeName(Member(field, "type"));
  if (type == "STRUCT") {
    std::string inner;
    for (auto const& f : field.value("fields", nlohmann::json::array())) {
      if (!inner.empty()) inner += ", ";
      inner += Member(f, "name") + " " + ColumnTypeText(f);
    }
    type = "STRUCT<" + inner + ">";
  } else if (!Member(field, "maxLength").empty()) {
    type += "(" + Member(field, "maxLength") + ")";
  } else if (!Member(field, "precision").empty()) {
    type += "(" + Member(field, "precision");
    if (!Member(field, "scale").empty()) type += ", " + Member(field, "scale");
    type += ")";
  }
  if (Member(field, "mode") == "REPEATED") return "ARRAY<" + type + ">";
  if (Member(field, "mode") == "REQUIRED") return type + " NOT NULL";
  return type;
}

std::string AssignmentRefusal(std::string const& value_type,
                              nlohmann::json const& field) {
  return "Value of type " + CanonicalTypeName(value_type) +
         " cannot be assigned to " + Member(field, "name") + ", which has type " +
         ColumnTypeText(field);
}

// The script starts with the drops, so running it again after a schema change replaces the old
// triggers.
std::string ValueCheckTriggersSql(std::string const& sqlite_table,
                                  nlohmann::json const& fields) {
  std::string checks;
  for (auto const& f : fields) {
    auto const name = Member(f, "name");
    if (name.empty()) continue;
    auto const type = FieldType(f);
    bool const repeated = type == "ARRAY";
    // A repeated column is passed as a nullable ARRAY, which `Check` lets through whatever its
    // value.
    auto const mode = repeated ? std::string("NULLABLE") : Member(f, "mode");
    if (!checks.empty()) checks += ", ";
    checks += "tw_check_value(NEW." + FakeCatalog::Quote(name) + ", " + SqlText(name) +
              ", " + SqlText(type) + ", " + SqlText(mode) + ", " +
              std::to_string(IntMember(f, "maxLength")) + ", " +
              std::to_string(IntMember(f, "precision")) + ", " +
              std::to_string(IntMember(f, "scale")) + ")";
  }
  auto sql = DropValueCheckTriggersSql(sqlite_table);
  // With nothing to check there is no valid SELECT to put in a trigger, so only the drops remain.
  if (checks.empty()) return sql;
  auto const table = FakeCatalog::Quote(sqlite_table);
  // BEFORE lets an error stop the row ahead of its storage, and SQLite then undoes the statement's
  // earlier rows too.
  sql += "CREATE TRIGGER " + TriggerName(sqlite_table, "insert") + " BEFORE INSERT ON " +
         table + " BEGIN SELECT " + checks + "; END;";
  sql += "CREATE TRIGGER " + TriggerName(sqlite_table, "update") + " BEFORE UPDATE ON " +
         table + " BEGIN SELECT " + checks + "; END;";
  // A DATE written to a DATETIME column widens to its midnight.
  std::string widen;
  for (auto const& f : fields) {
    if (FieldType(f) != "DATETIME") continue;
    auto const column = FakeCatalog::Quote(Member(f, "name"));
    // '2024-01-02' has length 10 and becomes '2024-01-02 00:00:00', of length 19. It no longer
    // matches the condition, so the update this causes widens nothing twice. The table must have a
    // rowid.
    widen += "UPDATE " + table + " SET " + column + " = " + column +
             " || ' 00:00:00' WHERE rowid = NEW.rowid AND length(" + column + ") = 10;";
  }
  if (!widen.empty()) {
    sql += "CREATE TRIGGER " + TriggerName(sqlite_table, "widen_insert") +
           " AFTER INSERT ON " + table + " BEGIN " + widen + " END;";
    sql += "CREATE TRIGGER " + TriggerName(sqlite_table, "widen_update") +
           " AFTER UPDATE ON " + table + " BEGIN " + widen + " END;";
  }
  return sql;
}

// This list must name every kind of trigger created above; one left out would survive and make the
// next CREATE fail.
std::string DropValueCheckTriggersSql(std::string const& sqlite_table) {
  std::string sql;
  for (auto const* what : {"insert", "update", "widen_insert", "widen_update"}) {
    sql += "DROP TRIGGER IF EXISTS " + TriggerName(sqlite_table, what) + ";";
  }
  return sql;
}

// Comparisons are judged before written values, so a statement with both faults reports the
// comparison.
std::optional<std::string> StatementTypeRefusal(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn const& marker_type, nlohmann::json const* target_fields) {
  for (auto const& c : TypedComparisons(sql, column_type, marker_type)) {
    // The literal goes first into `LiteralCompares`, whichever side it stands on, because literals
    // follow looser rules. A string literal may meet a DATE column, while a STRING parameter may
    // not meet an INT64 one.
    bool const mixes =
        c.left.literal    ? LiteralCompares(c.left.type, c.right.type)
        : c.right.literal ? LiteralCompares(c.right.type, c.left.type)
                          : TypesCompare(c.left.type, c.right.type);
    if (!mixes) return NoMatchingSignature(c.op, c.left.type, c.right.type);
  }
  if (target_fields == nullptr || !target_fields->is_array()) return std::nullopt;
  for (auto const& v : AssignedValues(sql, column_type, marker_type)) {
    // NULLs and values of unknown type are not judged from the text; the triggers see them when
    // the row is written.
    if (v.value.type.empty() || v.value.is_null) continue;
    auto const* field = TargetField(v, *target_fields);
    if (field == nullptr) continue;
    auto const type = FieldType(*field);
    if (type == "ARRAY" || type == "STRUCT") continue;
    bool const fits = v.value.literal ? LiteralAssignable(v.value.type, type)
                                      : ValueAssignable(v.value.type, type);
    if (!fits) return AssignmentRefusal(v.value.type, *field);
  }
  return std::nullopt;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
