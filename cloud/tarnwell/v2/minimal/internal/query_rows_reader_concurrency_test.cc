#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// A page of `rows` rows whose cells name their thread, row and column.
std::string Page(int thread, int rows) {
  std::string text = R"({"kind": "k", "rows": [)";
  for (int r = 0; r < rows; ++r) {
    text += r == 0 ? "" : ",";
    text += R"({"f": [)";
    for (int c = 0; c < 3; ++c) {
      text += c == 0 ? "" : ",";
      text += R"({"v": ")" + std::to_string(thread) + "." + std::to_string(r) +
              "." + std::to_string(c) + R"("})";
    }
    text += "]}";
  }
  return text + "]}";
}

// Threads reading pages at once share the readers' parsers; each must get
// its own page's rows.
TEST(QueryRowsReaderConcurrencyTest, ThreadsReadTheirOwnPages) {
  constexpr int kThreads = 4;
  constexpr int kPages = 20;
  std::vector<std::thread> threads;
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int p = 0; p < kPages; ++p) {
        int const rows = 50 + p;
        auto payload = ParseQueryPayload(Page(t, rows));
        if (!payload) {
          ++mismatches[t];
          continue;
        }
        auto const table = TakeRows(*payload);
        if (table.size() != static_cast<std::size_t>(rows)) ++mismatches[t];
        for (int r = 0; r < rows && r < static_cast<int>(table.size()); ++r) {
          auto const expected = std::to_string(t) + "." + std::to_string(r) + ".2";
          if (table.cell(r, 2).bytes != expected) ++mismatches[t];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
