// The number rows of the converters once more under a locale whose decimal
// separator is a comma: the driver runs inside applications that call
// setlocale, and its numbers must not change with it.
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"
#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "gtest/gtest.h"
#include "testing/driver/conversion_case.h"
#include "testing/driver/scoped_temp_dir.h"

// posix_spawnp takes the child's environment as an argument, so BuildLocale hands this one on and
// localedef runs with the same PATH and settings as the test.
extern char** environ;

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::Bytes;
using testing::ConversionCase;
using testing::ExpectConversion;
using testing::kUnset;
using testing::Terminated;
using testing::Wide;

// The same name goes to setlocale and names the directory that localedef writes, because a lookup
// below LOCPATH goes by locale name.
constexpr char kLocale[] = "de_DE.UTF-8";

// Builds the locale into `dir` with localedef; true when it ran cleanly.
bool BuildLocale(const std::string& dir) {
  // The slash in this path makes localedef write a directory there instead of adding to the
  // system's locale archive.
  const std::string output = dir + "/" + kLocale;
  const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8",
                        output.c_str(), nullptr};
  pid_t pid = 0;
  // A spawn failure comes back as an error number, not through errno. A missing localedef may show
  // up here or as a non-zero exit status below; both end in false.
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr,
                   const_cast<char* const*>(argv), environ) != 0) {
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Asks the C library for the separator in effect, since a successful setlocale alone does not
// prove that it is a comma. Without this check the second pass could repeat the first one
// unnoticed.
bool DecimalCommaActive() {
  const std::lconv* conv = std::localeconv();
  return conv != nullptr && std::strcmp(conv->decimal_point, ",") == 0;
}

// Bound parameters to parameter texts.
void RunParameterNumberRows() {
  // The rows cover both directions inside one call: a binary double is written as text without an
  // exponent (1e20 becomes 21 plain digits), and a character parameter is read as a number first.
  // "12.9" bound to SQL_INTEGER is cut to "12", not rounded to 13.
  struct Row {
    SQLSMALLINT c_type;
    std::string bytes;
    SQLSMALLINT sql_type;
    const char* text;
  } const rows[] = {
      {SQL_C_FLOAT, Bytes(0.1f), SQL_CHAR, "0.1"},
      {SQL_C_DOUBLE, Bytes(-2.75), SQL_DOUBLE, "-2.75"},
      {SQL_C_DOUBLE, Bytes(1e20), SQL_NUMERIC, "100000000000000000000"},
      {SQL_C_DOUBLE, Bytes(1e-7), SQL_DECIMAL, "0.0000001"},
      {SQL_C_CHAR, "12.9", SQL_DOUBLE, "12.9"},
      {SQL_C_CHAR, "12.9", SQL_INTEGER, "12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The row is const and the buffer wants a writable target, so each row works on its own copy.
    std::string bytes = row.bytes;
    SQLLEN length = static_cast<SQLLEN>(bytes.size());
    ApplicationBuffer buffer;
    buffer.c_type = row.c_type;
    buffer.target = &bytes[0];
    buffer.buffer_length = length;
    buffer.length_indicator = &length;
    auto text = ConvertFromBuffer(buffer, row.sql_type);
    ASSERT_TRUE(text.ok()) << text.record()->message;
    EXPECT_EQ(*text, row.text);
  }
}

// Runs twice with the same expectations, before and after the locale switch. A failing ASSERT
// leaves only this function, so the test body still goes on to restore the locale.
void RunNumberRows() {
  // Text to number.
  auto x = ConvertToDouble(" 1.5e3");
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(*x, 1500.0);
  // Refused in both passes. A parser that followed the locale would read 1.5 here once the comma
  // is active.
  EXPECT_FALSE(ConvertToDouble("1,5").ok());

  // Number to text and back.
  const ConversionCase float_rows[] = {
      {"0.1", DSValue::FromObject(0.1), SQL_C_CHAR, 8, Terminated("0.1"), 3, ""},
      {"-2.5 wide", DSValue::FromObject(-2.5), SQL_C_WCHAR, 10, Wide(u"-2.5"), 8,
       ""},
      {"1e-7", DSValue::FromObject(1e-7), SQL_C_CHAR, 8, Terminated("1e-07"), 5,
       ""},
  };
  // The expected length leaves out the terminator: "-2.5" in wide characters is 4 units of 2
  // bytes, so 8, and the 10-byte buffer just has room for the terminator.
  for (const ConversionCase& c : float_rows) {
    ExpectConversion(&ConvertFromFloat64DSValue, c);
  }
  const ConversionCase text_rows[] = {
      {"42.9", DSValue::FromText("42.9"), SQL_C_SLONG, 4,
       Bytes(std::int32_t{42}), 4, "01S07"},
      {"1.5 double", DSValue::FromText("1.5"), SQL_C_DOUBLE, 8, Bytes(1.5), 8,
       ""},
      {"1,5 is not a number", DSValue::FromText("1,5"), SQL_C_DOUBLE, 8, "",
       kUnset, "22018"},
  };
  // Text cells and numeric cells have separate converters, and both must give the same result for
  // each row, including the "01S07" that accompanies the cut from 42.9 to 42.
  for (const ConversionCase& c : text_rows) {
    ExpectConversion(&ConvertFromStringDSValue, c);
    ExpectConversion(&ConvertFromNumericDSValue, c);
  }

  SQL_NUMERIC_STRUCT n{};
  ASSERT_TRUE(GetNumericDetailsFromStr("-12.50", n).IsEmpty());
  // The trailing zero survives the round trip because the structure holds 1250 with scale 2.
  EXPECT_EQ(ConvertNumericStructToString(n), "-12.50");

  SQL_INTERVAL_STRUCT v{};
  ASSERT_TRUE(ConvertStringToIntervalStruct("0-0 0 1:2:3.5", v).IsEmpty());
  EXPECT_EQ(ConvertIntervalStructToString(v), "0-0 0 1:2:3.500000000");

  SQL_TIMESTAMP_STRUCT ts{};
  ASSERT_TRUE(ConvertUnixTimestampToTimestampStruct("1.5", ts).IsEmpty());
  EXPECT_EQ(FormatTimestampText(ts), "1970-01-01 00:00:01.500000");

  RunParameterNumberRows();
}

TEST(NumberLocaleTest, NumbersDoNotFollowTheDecimalComma) {
  // A C program starts in the "C" locale, so this pass is the baseline: a row that fails only in
  // the second pass fails because of the locale.
  RunNumberRows();  // in the "C" locale first

  testing::ScopedTempDir dir("tw_locale_");
  bool active = std::setlocale(LC_ALL, kLocale) != nullptr;
  if (!active && BuildLocale(dir.path())) {
    // This test process owns its environment; no other thread reads it.
    setenv("LOCPATH", dir.path().c_str(), 1);
    // LOCPATH is looked at when setlocale runs, so the second attempt has to follow setenv.
    active = std::setlocale(LC_ALL, kLocale) != nullptr;
  }
  if (!active || !DecimalCommaActive()) {
    // The locale may have been switched even though its separator is not a comma, so it is put
    // back before the skip leaves the test.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "the locale " << kLocale
                 << " is neither installed nor buildable with localedef";
  }
  RunNumberRows();
  // The locale is process-wide; left in place it would apply to whatever test runs next.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
