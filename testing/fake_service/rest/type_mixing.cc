#include "testing/fake_service/rest/type_mixing.h"

#include <set>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

bool IsNumber(std::string const& t) {
  return t == "INT64" || t == "NUMERIC" || t == "BIGNUMERIC" || t == "FLOAT64";
}

bool IsCivil(std::string const& t) {
  return t == "DATE" || t == "DATETIME" || t == "TIME" || t == "TIMESTAMP";
}

// The types whose pairs the table decides; any other type (ARRAY, STRUCT,
// RANGE, an expression the fake cannot type) is left to SQLite.
bool Known(std::string const& t) {
  static std::set<std::string> const kKnown = {
      "INT64", "NUMERIC", "BIGNUMERIC", "FLOAT64", "BOOL",     "STRING",
      "BYTES", "DATE",    "DATETIME",   "TIME",    "TIMESTAMP", "JSON",
      "GEOGRAPHY", "INTERVAL"};
  return kKnown.count(t) != 0;
}

TypeMix const* Find(std::string const& value, std::string const& column) {
  for (auto const& m : TypeMixes()) {
    if (value == m.value && column == m.column) return &m;
  }
  return nullptr;
}

}  // namespace

std::vector<TypeMix> const& TypeMixes() {
  static auto const* const kMixes = new std::vector<TypeMix>{
      // Numbers widen on their own: INT64 to NUMERIC, BIGNUMERIC and
      // FLOAT64, NUMERIC to BIGNUMERIC and FLOAT64; they never narrow.
      {"INT64", "NUMERIC", true, true},
      {"INT64", "BIGNUMERIC", true, true},
      {"INT64", "FLOAT64", true, true},
      {"NUMERIC", "BIGNUMERIC", true, true},
      {"NUMERIC", "FLOAT64", true, true},
      {"BIGNUMERIC", "FLOAT64", true, true},
      {"NUMERIC", "INT64", true, false},
      {"BIGNUMERIC", "INT64", true, false},
      {"FLOAT64", "INT64", true, false},
      {"BIGNUMERIC", "NUMERIC", true, false},
      {"FLOAT64", "NUMERIC", true, false},
      {"FLOAT64", "BIGNUMERIC", true, false},
      // A DATE widens to a DATETIME.
      {"DATE", "DATETIME", true, true},
      {"DATETIME", "DATE", true, false},
      // Strings mix with no number, BOOL or BYTES.
      {"STRING", "INT64", false, false},
      {"STRING", "NUMERIC", false, false},
      {"STRING", "BIGNUMERIC", false, false},
      {"STRING", "FLOAT64", false, false},
      {"STRING", "BOOL", false, false},
      {"STRING", "BYTES", false, false},
      {"INT64", "STRING", false, false},
      {"FLOAT64", "STRING", false, false},
      {"NUMERIC", "STRING", false, false},
      {"BOOL", "STRING", false, false},
      {"BYTES", "STRING", false, false},
      // BOOL is no number.
      {"BOOL", "INT64", false, false},
      {"BOOL", "FLOAT64", false, false},
      {"BOOL", "NUMERIC", false, false},
      {"INT64", "BOOL", false, false},
      // A DATE is no point in time.
      {"DATE", "TIMESTAMP", false, false},
      {"TIMESTAMP", "DATE", false, false},
      // A string parameter or column is no date: only a literal is.
      {"STRING", "DATE", false, false},
      {"STRING", "TIMESTAMP", false, false},
  };
  return *kMixes;
}

std::string CanonicalTypeName(std::string const& type) {
  if (type == "INTEGER") return "INT64";
  if (type == "FLOAT") return "FLOAT64";
  if (type == "BOOLEAN") return "BOOL";
  if (type == "RECORD") return "STRUCT";
  return type;
}

bool TypesCompare(std::string const& a_in, std::string const& b_in) {
  auto const a = CanonicalTypeName(a_in);
  auto const b = CanonicalTypeName(b_in);
  if (a == b || !Known(a) || !Known(b)) return true;
  if (auto const* m = Find(a, b)) return m->compares;
  if (auto const* m = Find(b, a)) return m->compares;
  return false;
}

bool ValueAssignable(std::string const& value_in, std::string const& column_in) {
  auto const value = CanonicalTypeName(value_in);
  auto const column = CanonicalTypeName(column_in);
  if (value == column || !Known(value) || !Known(column)) return true;
  auto const* m = Find(value, column);
  return m != nullptr && m->assigns;
}

bool LiteralAssignable(std::string const& literal_in, std::string const& column_in) {
  auto const literal = CanonicalTypeName(literal_in);
  auto const column = CanonicalTypeName(column_in);
  if (literal == "STRING" && IsCivil(column)) return true;
  if (IsNumber(literal) && IsNumber(column)) return literal != "FLOAT64" || column != "INT64";
  return ValueAssignable(literal, column);
}

bool LiteralCompares(std::string const& literal_in, std::string const& other_in) {
  auto const literal = CanonicalTypeName(literal_in);
  auto const other = CanonicalTypeName(other_in);
  if (literal == "STRING" && IsCivil(other)) return true;
  return TypesCompare(literal, other);
}

std::string NoMatchingSignature(std::string const& op, std::string const& left,
                                std::string const& right) {
  return "No matching signature for operator " + op +
         " for argument types: " + CanonicalTypeName(left) + ", " +
         CanonicalTypeName(right);
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
