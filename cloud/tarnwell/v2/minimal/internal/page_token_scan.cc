/*
 * Finds the page token in a JSON text by walking the members of the outermost object, without
 * building a document. The scan yields a token only if `jobComplete` is true and `pageToken` is a
 * non-empty string without escapes. Otherwise it returns nullopt, which also covers text it cannot
 * follow, so nullopt does not mean that there is no token. One cursor, `p_`, is shared by the
 * helpers and only moves forward.
 */
#include "cloud/tarnwell/v2/minimal/internal/page_token_scan.h"

#include <cstddef>
#include <cstring>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class TopLevelScanner {
 public:
  explicit TopLevelScanner(absl::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<std::string> Run() {
    SkipSpace();
    if (!Eat('{')) return std::nullopt;
    SkipSpace();
    if (Eat('}')) return Result();
    for (;;) {
      SkipSpace();
      absl::string_view key;
      bool key_escaped = false;
      if (!String(key, key_escaped)) return std::nullopt;
      SkipSpace();
      if (!Eat(':')) return std::nullopt;
      SkipSpace();
      if (p_ == end_) return std::nullopt;
      if (!key_escaped && key == "pageToken") {
        // The last of duplicate members wins: after `"pageToken": "a"`, a later `"pageToken":
        // null` clears the token.
        token_.reset();
        if (*p_ == '"') {
          absl::string_view value;
          bool escaped = false;
          if (!String(value, escaped)) return std::nullopt;
          // An escaped token would need decoding exactly as the parser
          // does; the parse gives it instead.
          if (!escaped) token_ = std::string(value);
        } else if (!SkipValue()) {
          return std::nullopt;
        }
      } else if (!key_escaped && key == "jobComplete") {
        // The length is tested first so that `memcmp` stays inside the text, and the value is
        // compared before `SkipValue` moves past it.
        job_complete_ = end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0;
        if (!SkipValue()) return std::nullopt;
      } else if (!SkipValue()) {
        return std::nullopt;
      }
      SkipSpace();
      // After a comma the loop needs another key, so `{"a":1,}` gives nullopt.
      if (Eat(',')) continue;
      if (Eat('}')) return Result();
      return std::nullopt;
    }
  }

 private:
  std::optional<std::string> Result() const {
    if (!job_complete_ || !token_ || token_->empty()) return std::nullopt;
    return token_;
  }

  void SkipSpace() {
    while (p_ != end_ && IsSpace(*p_)) ++p_;
  }
  bool Eat(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // A string at `p_`: its raw text between the quotes.
  bool String(absl::string_view& raw, bool& escaped) {
    if (!Eat('"')) return false;
    char const* start = p_;
    for (;;) {
      auto const* quote = static_cast<char const*>(
          std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_)));
      if (quote == nullptr) return false;
      // The quote ends the string unless an odd run of backslashes
      // escapes it.
      std::size_t backslashes = 0;
      // In `a\"b"` the first quote has one backslash before it, so the search goes on; in `a\\"`
      // the two backslashes escape each other and the quote ends the string. Stopping at `start`
      // keeps the count inside this string.
      for (char const* q = quote; q != start && q[-1] == '\\'; --q) {
        ++backslashes;
      }
      if (quote != start &&
          std::memchr(start, '\\', static_cast<std::size_t>(quote - start)) !=
              nullptr) {
        escaped = true;
      }
      p_ = quote + 1;
      if (backslashes % 2 == 0) {
        raw = absl::string_view(start, static_cast<std::size_t>(quote - start));
        return true;
      }
    }
  }

  // Any value: strings and nested objects and arrays are skipped whole, by
  // their quotes and brackets alone; a scalar runs to the next delimiter.
  bool SkipValue() {
    if (p_ == end_) return false;
    if (*p_ == '"') {
      absl::string_view ignored;
      bool escaped = false;
      return String(ignored, escaped);
    }
    if (*p_ == '{' || *p_ == '[') {
      // Braces and brackets share one counter. The first character raises it to 1, so it cannot
      // drop below zero; `[{"a":"]"}]` goes 1, 2, 1, 0, as the bracket in quotes is skipped by
      // `String`.
      std::size_t depth = 0;
      while (p_ != end_) {
        char const c = *p_;
        if (c == '"') {
          absl::string_view ignored;
          bool escaped = false;
          if (!String(ignored, escaped)) return false;
          continue;
        }
        ++p_;
        if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (--depth == 0) return true;
        }
      }
      return false;
    }
    while (p_ != end_ && *p_ != ',' && *p_ != '}' && !IsSpace(*p_)) ++p_;
    return true;
  }

  char const* p_;
  char const* const end_;
  std::optional<std::string> token_;
  bool job_complete_ = false;
};

}  // namespace

std::optional<std::string> ScanPageToken(absl::string_view text) {
  return TopLevelScanner(text).Run();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
