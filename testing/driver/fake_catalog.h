// A warehouse's catalog for tests of the catalog functions: it answers a
// `FakeTWClient`'s project, dataset and table listings and table reads
// whenever nothing is queued for them (queued answers and the call record
// stay the client's).
//
// The catalog is loaded from lines of text, in creation order, which is
// also the listing order:
//   P <project>
//   D <project>/<dataset>
//   T <project>/<dataset>/<table> <TYPE> <schema text> [pk=<a>|<b>] [rows=<n>]
//   ! <project>[/<dataset>[/<table>]] <403|404|500>
// The schema text is that of `MakeSchema` (no spaces); "-" is an empty
// schema. A missing "rows=" leaves the row count absent (-1), as for views.
// A "!" line makes every call addressing that object (or anything inside
// it) fail with that status, converted as the service client converts
// failures. Unknown projects, datasets and tables answer 404.
//
//   FakeCatalog catalog("P p\nD p/d\nT p/d/t TABLE a:INT64 pk=a rows=3\n");
//   catalog.Attach(fake());
#ifndef TW_TESTING_DRIVER_FAKE_CATALOG_H_
#define TW_TESTING_DRIVER_FAKE_CATALOG_H_

#include <cstdint>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"
#include "testing/driver/fake_tw_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

// The rows of a catalog result as texts, cells in position order: "NULL"
// for a NULL cell, the decimal number for an INT64 column, else the text.
std::vector<std::vector<std::string>> ResultTexts(const ResultSet& result);

// Makes sure the process-wide trace options exist (the parallel listings
// read MaxThreads there) and sets their MaxThreads.
void SetMaxThreads(std::size_t max_threads);

class FakeCatalog {
 public:
  FakeCatalog() = default;
  explicit FakeCatalog(absl::string_view text) { Load(text); }

  // Adds the objects of `text`; a malformed line fails the running test.
  void Load(absl::string_view text);
  // Installs the catalog as the handler of the four operations. The
  // catalog must outlive the client's use.
  void Attach(FakeTWClient& client);

 private:
  struct Dataset {
    std::string id;
    std::vector<tw::Table> tables;
  };
  struct Project {
    std::string id;
    std::vector<Dataset> datasets;
  };

  // The failure set for the object or one containing it, else none.
  std::optional<odbc_internal::StatusRecord> FailureFor(
      const std::string& project, const std::string& dataset,
      const std::string& table) const;
  Project* FindProject(const std::string& id);
  Dataset* FindDataset(const std::string& project, const std::string& id);

  mutable std::mutex mu_;
  std::vector<Project> projects_;
  // "project/dataset/table" prefixes -> native error.
  std::map<std::string, int> failures_;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_FAKE_CATALOG_H_
