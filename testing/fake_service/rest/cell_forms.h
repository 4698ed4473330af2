// The text forms the fake service writes result cells in, by column type,
// from the values SQLite stores.
//
// A column's type is the service type name of its schema entry ("INT64",
// "TIMESTAMP", ...; the legacy names "INTEGER", "FLOAT", "BOOLEAN" and
// "RECORD" too). REPEATED columns and RECORD columns are stored as JSON text
// (an array, and an object keyed by field name) and come out as arrays of
// {"v": ...} and as {"f": [...]} objects.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_CELL_FORMS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_CELL_FORMS_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// One stored value, as SQLite hands it out.
struct StoredValue {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // text or blob contents
};

// The shortest decimal text that reads back as `value`; "NaN", "Infinity"
// and "-Infinity" for the special values.
std::string ShortestDouble(double value);

// Seconds since the epoch in exponent form ("1.6094592E9"), microseconds
// kept, from a count of microseconds.
std::string EpochSecondsText(std::int64_t micros);

// Microseconds since the epoch of "YYYY-MM-DD[ T]HH:MM:SS[.ffffff]" with an
// optional "Z", "+00:00" or " UTC"; false when the text is not of that form.
bool ParseTimestampText(absl::string_view text, std::int64_t& micros);

// The scalar service types by the form their cells take.
enum class ScalarType {
  kInt64,      // INT64, INTEGER
  kFloat64,    // FLOAT64, FLOAT
  kNumeric,    // NUMERIC, BIGNUMERIC, DECIMAL, BIGDECIMAL
  kBool,       // BOOL, BOOLEAN
  kTimestamp,  // TIMESTAMP
  kDatetime,   // DATETIME
  kBytes,      // BYTES
  kOther,      // the rest: the stored text as it is
};
ScalarType ScalarTypeOf(std::string const& type);

// The cell text of a stored scalar into `text`; false (and `text` empty)
// for NULL.
bool ScalarText(ScalarType type, StoredValue const& value, std::string& text);

// The cell value ("v") of a stored scalar of the given service type: a JSON
// string, or null for NULL.
nlohmann::json ScalarCell(std::string const& type, StoredValue const& value);

// The same as JSON text appended to `out` ("null" or a quoted string),
// without building a JSON value. Throws nlohmann's type error on text that
// is not valid UTF-8, like `ScalarCell(...).dump()`.
void AppendScalarCell(std::string const& type, StoredValue const& value,
                      std::string& out);
// The same with the type resolved once (per column) by ScalarTypeOf.
void AppendScalarCell(ScalarType type, StoredValue const& value,
                      std::string& out);

// `size` bytes of text as a JSON string appended to `out`, escaped as
// nlohmann's dump escapes it (and throwing its type error on text that is
// not valid UTF-8).
void AppendJsonString(char const* text, std::size_t size, std::string& out);

// The cell value of a column described by `field` (a schema entry with
// "type", "mode" and, for records, "fields"): scalars as above, REPEATED
// columns as [{"v": ...}] ([] for an empty or NULL array), RECORD columns
// as {"f": [...]}. Stored JSON that does not parse yields its text.
nlohmann::json FieldCell(nlohmann::json const& field, StoredValue const& value);

// The same for a value already parsed from stored JSON (the elements of
// arrays and the members of records).
nlohmann::json JsonCell(nlohmann::json const& field, nlohmann::json const& value);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_CELL_FORMS_H
