/*
 * Adds scalar string and number functions to a SQLite connection and tells the result type of some
 * service functions by name. `RegisterServiceScalarFunctions` ties SQL names to static callbacks,
 * which SQLite then calls for each use in a statement. A callback with arguments first answers
 * NULL if one of them is NULL, then reads its values and sets a result or an error on the context.
 * Text positions and lengths count UTF-8 characters through `CharacterStarts`, except in
 * BYTE_LENGTH. The callbacks share no mutable state.
 */
#include "testing/fake_service/rest/sql_dialect_functions.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Results longer than this fail, as the service refuses huge values.
constexpr std::size_t kLongestResult = 10 * 1024 * 1024;

// The text pointer is fetched before the byte count because fetching it may convert the value, and
// the count must describe the converted form. Building from pointer and size keeps embedded NUL
// bytes. A null pointer gives an empty string.
std::string Text(sqlite3_value* v) {
  auto const* p = sqlite3_value_text(v);
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<char const*>(p),
                     static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once; callers pass local strings that are gone
// when the callback returns.
void Result(sqlite3_context* ctx, std::string const& s) {
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so masking the top two bits finds them.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offsets of the characters of UTF-8 `s`, and its size at the end.
std::vector<std::size_t> CharacterStarts(std::string const& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!IsContinuation(s[i])) starts.push_back(i);
  }
  // The closing entry makes the vector one longer than the character count: "aé" (3 bytes) gives
  // {0, 1, 3}, so 2 characters. An empty string gives {0}.
  starts.push_back(s.size());
  return starts;
}

// The 1-based character position of the `occurrence`-th match of `needle`
// in `haystack` from character `position` (from the end when negative);
// 0 when there is none.
std::int64_t FindCharacter(std::string const& haystack, std::string const& needle,
                           std::int64_t position) {
  // In "banana", looking for "an" from 1 finds 2, and from -1 finds 4: the backward scan starts at
  // the last character and tests k = 5, 4, 3. Offsets come from `starts`, so a match begins on a
  // character boundary.
  auto const starts = CharacterStarts(haystack);
  auto const count = static_cast<std::int64_t>(starts.size()) - 1;
  auto const at = [&](std::int64_t k) {
    return haystack.compare(starts[static_cast<std::size_t>(k)], needle.size(),
                            needle) == 0 &&
           starts[static_cast<std::size_t>(k)] + needle.size() <= haystack.size();
  };
  if (position > 0) {
    for (auto k = position - 1; k < count; ++k) {
      if (at(k)) return k + 1;
    }
    return 0;
  }
  // A negative position reaching before the first character makes k negative at once, so the
  // answer is 0.
  for (auto k = count + position; k >= 0; --k) {
    if (k < count && at(k)) return k + 1;
  }
  return 0;
}

void StrposFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, FindCharacter(Text(argv[0]), Text(argv[1]), 1));
}

void InstrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto const position = sqlite3_value_int64(argv[2]);
  // Zero is refused here because `FindCharacter` treats whatever is not positive as counting from
  // the end.
  if (position == 0) {
    return sqlite3_result_error(ctx, "The position argument of INSTR cannot be 0", -1);
  }
  sqlite3_result_int64(ctx, FindCharacter(Text(argv[0]), Text(argv[1]), position));
}

}  // namespace

// Appends to `out` without clearing it, and does not check `cp`: the caller must keep it within
// 0x10FFFF and outside the surrogates, as `ChrFunction` does. Each branch puts the length in the
// lead byte and six bits in each following byte; 0xE9 becomes C3 A9.
void AppendUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

void ChrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto const code = sqlite3_value_int64(argv[0]);
  // Surrogate halves are refused along with out-of-range codes, since neither has a valid UTF-8
  // form.
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    auto const error = "Invalid code point " + std::to_string(code);
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  std::string out;
  // Code 0 gives an empty string, not a NUL character.
  if (code != 0) AppendUtf8(static_cast<std::uint32_t>(code), out);
  Result(ctx, out);
}

// The code of the first character (its byte for bytes); 0 when empty.
void AsciiFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto const s = Text(argv[0]);
  if (s.empty()) return sqlite3_result_int64(ctx, 0);
  auto const first = static_cast<unsigned char>(s[0]);
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB || first < 0x80) {
    return sqlite3_result_int64(ctx, first);
  }
  // The lead byte tells how many bytes follow, and the shifted mask keeps its payload bits. For
  // "é" (C3 A9), extra is 1, C3 & 0x1F is 3, and (3 << 6) | 0x29 is 233. The loop also stops at
  // the end of a cut-off sequence.
  int const extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
  std::int64_t code = first & (0x3F >> extra);
  for (int k = 1; k <= extra && static_cast<std::size_t>(k) < s.size(); ++k) {
    code = (code << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(k)]) & 0x3F);
  }
  sqlite3_result_int64(ctx, code);
}

// Counts bytes where `CharLengthFunction` counts characters: "é" is 2 here and 1 there.
void ByteLengthFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
}

void CharLengthFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<std::int64_t>(CharacterStarts(Text(argv[0])).size()) - 1);
}

void RepeatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto const s = Text(argv[0]);
  auto const n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_error(ctx, "REPEAT count cannot be negative", -1);
  // Dividing the limit, instead of multiplying count by size, avoids overflow for huge counts. The
  // cast is sound because negative counts have already been refused.
  if (!s.empty() && static_cast<std::uint64_t>(n) > kLongestResult / s.size()) {
    return sqlite3_result_error(ctx, "REPEAT result is too long", -1);
  }
  std::string out;
  // An empty text skips the loop, so a huge count costs nothing.
  for (std::int64_t i = 0; i < n && !s.empty(); ++i) out += s;
  Result(ctx, out);
}

// TRUNC(x, digits): towards zero at `digits` places after the point
// (before it when negative), as FLOAT64.
void TruncFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto const x = sqlite3_value_double(argv[0]);
  auto const digits = sqlite3_value_int64(argv[1]);
  // Bounds the exponent so that `scale` stays finite and nonzero. Beyond 300 places x comes back
  // unchanged; below -300 the result is 0.
  if (digits > 300 || digits < -300 || !std::isfinite(x)) {
    return sqlite3_result_double(ctx, digits < -300 ? 0.0 : x);
  }
  auto const scale = std::pow(10.0, static_cast<double>(digits));
  auto const scaled = x * scale;
  // TRUNC(-2.567, 2) scales to -256.7, cuts to -256 and gives -2.56. If scaling overflows, x
  // itself is returned.
  sqlite3_result_double(ctx, std::isfinite(scaled) ? std::trunc(scaled) / scale : x);
}

// MOD of two integers is an integer (with the sign of the dividend).
void ModFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
      sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
    auto const a = sqlite3_value_int64(argv[0]);
    auto const b = sqlite3_value_int64(argv[1]);
    if (b == 0) return sqlite3_result_error(ctx, "division by zero", -1);
    // The remainder by -1 is always 0, and computing the smallest int64 % -1 would overflow, which
    // is undefined in C++.
    if (b == -1) return sqlite3_result_int64(ctx, 0);
    return sqlite3_result_int64(ctx, a % b);
  }
  // Unless both arguments are stored as integers, they are read as doubles. `fmod` keeps the
  // dividend's sign too.
  auto const b = sqlite3_value_double(argv[1]);
  if (b == 0) return sqlite3_result_error(ctx, "division by zero", -1);
  sqlite3_result_double(ctx, std::fmod(sqlite3_value_double(argv[0]), b));
}

// SESSION_USER(): the e-mail of the account the requests run as, the
// fake's service account (FakeWarehouse's `service_account_email()`).
void SessionUserFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  Result(ctx, "fake-runner@demo-project.iam.tarnwell.test");
}

}  // namespace

// Registration belongs to one connection, so each new one needs this call. SQLite matches names
// without regard to case and also by argument count, so its own two-argument instr stays usable
// beside this one. The deterministic flag lets SQLite reuse results, so a function added here must
// depend on its arguments alone.
void RegisterServiceScalarFunctions(sqlite3* db) {
  struct Function {
    char const* name;
    int arguments;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
  };
  static Function const kFunctions[] = {
      {"strpos", 2, StrposFunction},          {"instr", 3, InstrFunction},
      {"chr", 1, ChrFunction},                {"ascii", 1, AsciiFunction},
      {"byte_length", 1, ByteLengthFunction}, {"char_length", 1, CharLengthFunction},
      {"character_length", 1, CharLengthFunction},
      {"repeat", 2, RepeatFunction},          {"trunc", 2, TruncFunction},
      {"mod", 2, ModFunction},                {"session_user", 0, SessionUserFunction},
  };
  for (auto const& f : kFunctions) {
    sqlite3_create_function(db, f.name, f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, f.call, nullptr, nullptr);
  }
}

// The lookup is case-sensitive, so `name` must be in upper case; a name not listed gives "". The
// map is never freed, which keeps it usable during program exit.
std::string ServiceFunctionResultType(std::string const& name) {
  static auto const* const kTypes = new std::map<std::string, std::string>{
      {"DATETIME_ADD", "DATETIME"}, {"DATETIME_DIFF", "INT64"},
      {"SESSION_USER", "STRING"},
      {"FORMAT_DATE", "STRING"},    {"CHR", "STRING"},
      {"REPEAT", "STRING"},         {"ASCII", "INT64"},
      {"INSTR", "INT64"},           {"TRUNC", "FLOAT64"},
      {"LN", "FLOAT64"},            {"CEIL", "FLOAT64"},
  };
  auto const found = kTypes->find(name);
  return found == kTypes->end() ? std::string() : found->second;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
