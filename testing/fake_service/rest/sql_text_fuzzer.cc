// Any text through the fake's statement readers, its dialect rewriting and
// typing, and its cell writers: none may crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/fake_service/rest/cell_forms.h"
#include "testing/fake_service/rest/sql_dialect.h"
#include "testing/fake_service/rest/sql_text.h"

// Each input goes whole to every reader and writer in turn, so one text exercises them all. The
// results are dropped, because only a crash or an exception that escapes counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // The length is passed because the bytes may hold NULs and have no terminator; size 0 gives an
  // empty text.
  std::string const text(reinterpret_cast<char const*>(data), size);
  using namespace korvel::cloud::fake_service;
  (void)StatementType(text);
  (void)CastColumnTypes(text);
  (void)ParameterMarkers(text);
  (void)SplitStatements(text);
  (void)RewriteSql(text, [](std::string const& name) { return "\"" + name + "\""; });
  // Only DialectError is an accepted outcome here; an exception of another type leaves the
  // function and stops the fuzzer.
  try {
    (void)TranslateDialect(text, [](std::string const& name) { return name.size() % 2 == 0; });
  } catch (DialectError const&) {
    // A malformed literal: the fake answers 400.
  }
  (void)ComputedColumnTypes(text, [](std::string const& name) { return name; });
  (void)ComputedColumnTypes(
      text, [](std::string const& name) { return name; },
      [](std::size_t position, std::string const& name) {
        return position % 2 == 0 ? std::string("DATE") : name;
      });
  (void)InferredMarkerTypes(text, [](std::string const&) { return std::string("INT64"); });
  std::string stored;
  for (auto const* type : {"NUMERIC", "DATE", "TIME", "DATETIME", "TIMESTAMP"}) {
    (void)StoredParameterText(type, text, stored);
  }
  std::int64_t micros = 0;
  (void)ParseTimestampText(text, micros);
  // The raw input is stored as text whatever type a field below declares, so repeated, record and
  // scalar fields all have to cope with bytes that do not fit them.
  StoredValue value;
  value.kind = StoredValue::Kind::kText;
  value.bytes = text;
  auto const fields = nlohmann::json::parse(R"([
      {"type": "INT64", "mode": "REPEATED"},
      {"type": "RECORD", "fields": [{"name": "a", "type": "TIMESTAMP"},
                                    {"name": "b", "type": "BYTES", "mode": "REPEATED"}]},
      {"type": "TIMESTAMP"}, {"type": "BOOL"}, {"type": "DATETIME"}])");
  for (auto const& f : fields) {
    auto cell = FieldCell(f, value);
    try {
      (void)cell.dump();
    } catch (nlohmann::json::type_error const&) {
      // Text that is not UTF-8 cannot be written as JSON; the fake answers 400.
    }
  }
  return 0;
}
