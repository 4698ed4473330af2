// The Avro rows the fake's read service sends: a block written at once is
// the rows written one by one, and decimals take the bytes of their value
// at the column's scale whatever form their text has.
#include "testing/fake_service/grpc/avro_row_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "absl/strings/escaping.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

TEST(AvroRowEncoderTest, ABlockIsItsRowsOneAfterTheOther) {
  auto const fields = nlohmann::json::parse(R"([
      {"name": "id", "type": "INT64", "mode": "REQUIRED"},
      {"name": "value", "type": "FLOAT64"}, {"name": "label", "type": "STRING"},
      {"name": "day", "type": "DATE"}, {"name": "amount", "type": "NUMERIC"},
      {"name": "tags", "type": "STRING", "mode": "REPEATED"}])");
  CellRows cells;
  cells.Reset(6);
  for (int i = 0; i != 300; ++i) {
    auto const at = cells.AddRow();
    cells.SetInteger(at, i * 1000003LL);
    if (i % 3 != 0) cells.SetDouble(at + 1, i * 0.5);
    // Long texts now and then: the block grows past its first guess.
    cells.Set(at + 2) = std::string(i % 50 == 0 ? 5000 : 3, 'a' + i % 26);
    cells.Set(at + 3) = "2020-02-" + std::to_string(10 + i % 19);
    cells.Set(at + 4) = std::to_string(i) + ".25";
    if (i % 7 == 0) cells.Set(at + 5) = R"([{"v": "x"}, {"v": "y"}])";
  }
  AvroRowEncoder one_by_one(fields);
  std::string rows = "prefix";
  for (std::size_t r = 0; r != cells.rows(); ++r) one_by_one.AppendCells(cells, r, rows);
  AvroRowEncoder at_once(fields);
  std::string block = "prefix";
  at_once.AppendBlock(cells, block);
  EXPECT_EQ(block, rows);
  // Again, with the first guess of the block's size taken from this one.
  std::string again;
  at_once.AppendBlock(cells, again);
  EXPECT_EQ("prefix" + again, rows);
}

TEST(AvroRowEncoderTest, DecimalsAreTheirValueAtTheScale) {
  struct Case {
    std::string text;
    std::string hex;  // the cell's bytes after the union branch and length
  } const cases[] = {
      {"0", "00"},
      {"-0.00", "00"},
      {"1.5", "59682f00"},             // 1500000000
      {"1.500000", "59682f00"},
      {"+1.5", "59682f00"},
      {"15e-1", "59682f00"},
      {"-1", "c4653600"},              // -1000000000
      {"0.000000001", "01"},
      {"0.0000000019", "01"},          // beyond the scale: dropped
      {"-0.000000128", "80"},
      {"0.000000128", "0080"},
      {"123456789.123456789", "01b69b4bacd05f15"},
      {"99999999999999999999999999999.999999999", "4b3b4ca85a86c47a098a223fffffffff"},
      {"not a number", "00"},
  };
  auto const fields = nlohmann::json::parse(R"([{"name": "n", "type": "NUMERIC"}])");
  AvroRowEncoder encoder(fields);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    CellRows cells;
    cells.Reset(1);
    cells.Set(cells.AddRow()) = c.text;
    std::string out;
    encoder.AppendBlock(cells, out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], '\x02');  // the union's second branch
    EXPECT_EQ(absl::BytesToHexString(out.substr(2)), c.hex);
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(out[1]) / 2), c.hex.size() / 2);
  }
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
