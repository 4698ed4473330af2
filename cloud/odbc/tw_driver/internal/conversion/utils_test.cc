/*
 * Pins the type-conversion helpers to fixed expectations. Predicates that classify ODBC codes are
 * swept over a wide band of integers, so a code wrongly added to a helper fails as surely as one
 * wrongly dropped. The mapping, size, endpoint and Base64 helpers run through parameterized suites
 * in which each row pairs an input with its exact result. The tests share no state, so a new code
 * or case means editing one list or adding one row.
 */
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "absl/strings/escaping.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Runs `predicate` over every 16-bit code in a wide range and compares with
// the codes expected to pass, so an extra accepted code is caught too.
template <typename Code, typename Predicate>
void ExpectExactlyAccepted(Predicate predicate, const std::set<int>& expected) {
  // The band holds 21301 codes and reaches well past the listed ones on both sides. With an
  // unsigned Code the negative part wraps: -1300 becomes 64236 and -1 becomes 65535, so the top of
  // the unsigned range is probed too.
  for (int code = -1300; code <= 20000; ++code) {
    // The lookup uses the int before the cast, so a wrapped negative code counts as expected only
    // if the set lists that negative number.
    EXPECT_EQ(predicate(static_cast<Code>(code)), expected.count(code) == 1)
        << "code " << code;
  }
}

// Gaps count as much as entries here: 3 and 6 lie between accepted codes and must be refused, as
// must 0.
TEST(CTypeTest, ValidCTypes) {
  ExpectExactlyAccepted<SQLSMALLINT>(
      IsValidCType,
      {1,   2,   4,   5,   7,   8,   91,  92,  93,  99,  101, 102, 103,
       104, 105, 106, 107, 108, 109, 110, 111, 112, 113, -99, -28, -27,
       -26, -25, -18, -17, -16, -15, -11, -8,  -7,  -6,  -2});
}

// These are the C types whose size comes from the caller's buffer: SQL_C_CHAR is 1, SQL_C_WCHAR is
// -8 and SQL_C_BINARY is -2. The same three give back the caller's length in the octet length
// cases below.
TEST(CTypeTest, CharOrBinary) {
  ExpectExactlyAccepted<SQLSMALLINT>(IsCharOrBinaryCType, {1, -8, -2});
}

struct DefaultCTypeCase {
  SQLSMALLINT sql_type;
  SQLSMALLINT c_type;
};

class DefaultCTypeTest : public ::testing::TestWithParam<DefaultCTypeCase> {};

TEST_P(DefaultCTypeTest, Maps) {
  EXPECT_EQ(GetDefaultCType(GetParam().sql_type), GetParam().c_type);
}

// The last rows fix the fallback: an interval type, the bare SQL_DATE code and the unassigned
// 12345 all map to SQL_C_CHAR. A type added to the mapping needs its own row, because forgetting
// it in the helper would silently yield SQL_C_CHAR.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultCTypeTest,
    ::testing::Values(
        DefaultCTypeCase{SQL_NUMERIC, SQL_C_NUMERIC},
        DefaultCTypeCase{SQL_DECIMAL, SQL_C_NUMERIC},
        DefaultCTypeCase{SQL_INTEGER, SQL_C_SLONG},
        DefaultCTypeCase{SQL_SMALLINT, SQL_C_SSHORT},
        DefaultCTypeCase{SQL_FLOAT, SQL_C_DOUBLE},
        DefaultCTypeCase{SQL_DOUBLE, SQL_C_DOUBLE},
        DefaultCTypeCase{SQL_REAL, SQL_C_FLOAT},
        DefaultCTypeCase{SQL_TYPE_DATE, SQL_C_TYPE_DATE},
        DefaultCTypeCase{SQL_TYPE_TIME, SQL_C_TYPE_TIME},
        DefaultCTypeCase{SQL_TYPE_TIMESTAMP, SQL_C_TYPE_TIMESTAMP},
        DefaultCTypeCase{SQL_GUID, SQL_C_GUID},
        DefaultCTypeCase{SQL_WCHAR, SQL_C_WCHAR},
        DefaultCTypeCase{SQL_WVARCHAR, SQL_C_WCHAR},
        DefaultCTypeCase{SQL_WLONGVARCHAR, SQL_C_WCHAR},
        DefaultCTypeCase{SQL_BIT, SQL_C_BIT},
        DefaultCTypeCase{SQL_TINYINT, SQL_C_STINYINT},
        DefaultCTypeCase{SQL_BIGINT, SQL_C_SBIGINT},
        DefaultCTypeCase{SQL_BINARY, SQL_C_BINARY},
        DefaultCTypeCase{SQL_VARBINARY, SQL_C_BINARY},
        DefaultCTypeCase{SQL_LONGVARBINARY, SQL_C_BINARY},
        DefaultCTypeCase{SQL_VARCHAR, SQL_C_CHAR},
        DefaultCTypeCase{SQL_CHAR, SQL_C_CHAR},
        DefaultCTypeCase{SQL_INTERVAL_DAY, SQL_C_CHAR},
        DefaultCTypeCase{SQL_DATE, SQL_C_CHAR},
        DefaultCTypeCase{12345, SQL_C_CHAR}));

struct OctetLengthCase {
  SQLSMALLINT c_type;
  SQLLEN octets;
};

class OctetLengthTest : public ::testing::TestWithParam<OctetLengthCase> {};

TEST_P(OctetLengthTest, FixedSizes) {
  // 777 matches no fixed size in the table, so the result shows which path ran: a fixed-size type
  // must ignore the argument, any other type must hand it back unchanged.
  EXPECT_EQ(GetCTypeOctetLength(GetParam().c_type, 777), GetParam().octets);
}

// The sizes are those of the ODBC C structures, not of the values as text: SQL_C_NUMERIC takes 19
// bytes, three single-byte members plus a 16-byte value. SQL_C_TYPE_TIMESTAMP gives 16, while the
// older SQL_C_TIMESTAMP code has no fixed size here and gives 777.
INSTANTIATE_TEST_SUITE_P(
    Cases, OctetLengthTest,
    ::testing::Values(
        OctetLengthCase{SQL_C_NUMERIC, 19}, OctetLengthCase{SQL_C_LONG, 4},
        OctetLengthCase{SQL_C_FLOAT, 4}, OctetLengthCase{SQL_C_ULONG, 4},
        OctetLengthCase{SQL_C_SLONG, 4}, OctetLengthCase{SQL_C_SHORT, 2},
        OctetLengthCase{SQL_C_USHORT, 2}, OctetLengthCase{SQL_C_SSHORT, 2},
        OctetLengthCase{SQL_C_DOUBLE, 8}, OctetLengthCase{SQL_C_UBIGINT, 8},
        OctetLengthCase{SQL_C_SBIGINT, 8}, OctetLengthCase{SQL_C_TYPE_DATE, 6},
        OctetLengthCase{SQL_C_TYPE_TIME, 6},
        OctetLengthCase{SQL_C_TYPE_TIMESTAMP, 16},
        OctetLengthCase{SQL_C_GUID, 16},
        OctetLengthCase{SQL_C_INTERVAL_YEAR, 28},
        OctetLengthCase{SQL_C_INTERVAL_MINUTE_TO_SECOND, 28},
        OctetLengthCase{SQL_C_UTINYINT, 1}, OctetLengthCase{SQL_C_STINYINT, 1},
        OctetLengthCase{SQL_C_BIT, 1}, OctetLengthCase{SQL_C_TINYINT, 1},
        OctetLengthCase{SQL_C_CHAR, 777}, OctetLengthCase{SQL_C_WCHAR, 777},
        OctetLengthCase{SQL_C_BINARY, 777},
        OctetLengthCase{SQL_C_TIMESTAMP, 777}));

// 5 lies inside the run of accepted codes and must be refused, so a plain range test from 4 to 11
// would fail.
TEST(TextFieldTest, DiagFields) {
  ExpectExactlyAccepted<SQLSMALLINT>(IsStringDiagField,
                                     {4, 6, 7, 8, 9, 10, 11});
}

TEST(TextFieldTest, DescFields) {
  ExpectExactlyAccepted<SQLSMALLINT>(
      IsStringDescField, {14, 15, 16, 17, 18, 22, 23, 27, 28, 29, 1011});
}

// Info types are unsigned, hence the SQLUSMALLINT instantiation; the wrapped codes from 64236 to
// 65535 must all be refused.
TEST(TextFieldTest, InfoTypes) {
  ExpectExactlyAccepted<SQLUSMALLINT>(
      IsStringInfoType,
      {2,  6,  7,  11, 13, 14, 16, 17, 18, 19, 20, 21, 25, 27, 29, 36,
       37, 39, 40, 41, 42, 45, 47, 73, 77, 87, 89, 90, 94, 103, 111, 113,
       10000, 10002, 10003, 10004});
}

struct EndpointCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters that googletest accepts there.
  const char* name;
  std::string link_uris;
  std::string expected;
};

class PrivateEndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(PrivateEndpointTest, Extracts) {
  EXPECT_EQ(ExtractPrivateEndpointName(GetParam().link_uris),
            GetParam().expected);
}

// The name is what stands between the TARNWELL= prefix with its scheme and the host suffix.
// "my-ep" shows that a hyphen inside the name does not end it, and the READ_API entry before it
// must be skipped. A suffix found ahead of the prefix does not count. Every failure gives an empty
// string, the same result as an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateEndpointTest,
    ::testing::Values(
        EndpointCase{"Plain", "TARNWELL=https://myendpoint-tarnwell.korvel.cloud",
                     "myendpoint"},
        EndpointCase{"AmongOthers",
                     "READ_API=https://r-tarnwellstorage.korvel.cloud,"
                     "TARNWELL=https://my-ep-tarnwell.korvel.cloud/path",
                     "my-ep"},
        EndpointCase{"Empty", "", ""},
        EndpointCase{"NoHostSuffix", "TARNWELL=https://myendpoint.example.com",
                     ""},
        EndpointCase{"SuffixBeforePrefixOnly",
                     "x-tarnwell.korvel.cloud TARNWELL=https://a.b", ""},
        EndpointCase{"PrefixIsCaseSensitive",
                     "tarnwell=https://myendpoint-tarnwell.korvel.cloud", ""},
        EndpointCase{"EmptyName", "TARNWELL=https://-tarnwell.korvel.cloud",
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Base64Case {
  std::string bytes;
  std::string text;
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, EncodesPaddedAndRoundTrips) {
  const auto& bytes = GetParam().bytes;
  const std::string text = BytesToBase64(bytes.data(), bytes.size());
  // Compared before decoding, because a round trip alone would also accept text that lacks its
  // padding.
  EXPECT_EQ(text, GetParam().text);
  std::string decoded;
  // A failed decode ends the test here, so the next line does not compare leftover output.
  ASSERT_TRUE(absl::Base64Unescape(text, &decoded));
  EXPECT_EQ(decoded, bytes);
}

// The three-byte case passes its length explicitly, since construction from a plain literal would
// stop at the leading zero byte. Its text "AP/+" also fixes the standard alphabet, with '/' and
// '+' instead of the URL-safe characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Test,
    ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="},
                      Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
                      Base64Case{"foobar", "Zm9vYmFy"},
                      Base64Case{std::string("\0\xFF\xFE", 3), "AP/+"},
                      // 76 characters without a line break.
                      Base64Case{[] {
                                   std::string bytes;
                                   // Each group of three bytes encodes to "++++", so 19 groups
                                   // make 57 bytes and 19 * 4 = 76 characters.
                                   for (int i = 0; i < 19; ++i) {
                                     bytes += "\xFB\xEF\xBE";
                                   }
                                   return bytes;
                                 }(),
                                 std::string(76, '+')}));

// The length is signed, so a negative one reaches the helper as such. Null data with a positive
// length gives the same empty text as no data, so a caller cannot tell the two apart from the
// result.
TEST(Base64Test, BadInputGivesEmptyText) {
  EXPECT_EQ(BytesToBase64(nullptr, 5), "");
  EXPECT_EQ(BytesToBase64("abc", 0), "");
  EXPECT_EQ(BytesToBase64("abc", -1), "");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
