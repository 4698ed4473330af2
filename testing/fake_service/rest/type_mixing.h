// Which service types the service mixes on its own and which it refuses to
// mix, as one table: in comparisons and arithmetic (either order), and when
// a value of one type is written to a column of the other.
//
//   TypesCompare("INT64", "NUMERIC")          -> true
//   TypesCompare("STRING", "INT64")           -> false
//   ValueAssignable("INT64", "NUMERIC")       -> true   (widened)
//   ValueAssignable("NUMERIC", "INT64")       -> false  (would narrow)
//
// A string literal also stands for a DATE, DATETIME, TIME or TIMESTAMP, and
// a number literal for any number type: `LiteralAssignable` says so.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_TYPE_MIXING_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_TYPE_MIXING_H

#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace fake_service {

// One pair of distinct types. `value` written to a `column` of the other
// type is allowed when `assigns`; the pair compares (either order) when
// `compares`.
struct TypeMix {
  char const* value;
  char const* column;
  bool compares;
  bool assigns;
};

// Every pair the fake decides on; a pair of two different types that is
// not in the table neither compares nor assigns.
std::vector<TypeMix> const& TypeMixes();

// Service type names in the canonical spelling (INT64, FLOAT64, BOOL,
// STRUCT): schema spellings (INTEGER, FLOAT, BOOLEAN, RECORD) mapped.
std::string CanonicalTypeName(std::string const& type);

// Whether two values of these types compare ("=", "<", ...) or combine in
// arithmetic. Types the fake does not know ("" among them) always do.
bool TypesCompare(std::string const& a, std::string const& b);
// Whether a value of type `value` may be written to a `column` column.
bool ValueAssignable(std::string const& value, std::string const& column);
// The same for a literal of that type: a string literal also fits the
// date and time types, a number literal every number type.
bool LiteralAssignable(std::string const& literal, std::string const& column);
// Whether a literal compares with a value of type `other`.
bool LiteralCompares(std::string const& literal, std::string const& other);

// The service's refusal of a comparison, as it words it: "No matching
// signature for operator = for argument types: STRING, INT64".
std::string NoMatchingSignature(std::string const& op, std::string const& left,
                                std::string const& right);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_TYPE_MIXING_H
