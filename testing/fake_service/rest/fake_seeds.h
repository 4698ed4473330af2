// The fake service's seed data sets.
//
//   demo:  project "demo-project" with the datasets "shop" (customers and
//          orders with primary and foreign keys, and a view) and "types"
//          (one table with every service type, REQUIRED and REPEATED
//          columns, a record with a repeated field, sized STRING and
//          NUMERIC columns, NULLs, empty arrays and non-ASCII text).
//   catalog: projects "cat-alpha", "cat-beta", "example.com:corp" and
//          "exampleXcom:corp" for the catalog functions: in "cat-alpha" the
//          datasets "sales" (keys, a view, one table per table type, a
//          non-ASCII name), "sales_eu", "salesXeu", "locked" (403), "gone"
//          (404) and "wide" (250 tables); "cat-beta.ref.currencies"; the
//          routines of `SeedCatalogRoutines`.
//   bench: "demo-project.bench.rows" with `kBenchRows` deterministic rows of
//          ten columns; kept when a data file already holds all of them.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_SEEDS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_SEEDS_H

#include <cstdint>
#include <string>

#include "testing/fake_service/rest/fake_catalog.h"

namespace korvel {
namespace cloud {
namespace fake_service {

inline constexpr char kDemoProject[] = "demo-project";
inline constexpr char kCatalogProject[] = "cat-alpha";
inline constexpr std::int64_t kBenchRows = 1000000;

void SeedDemo(FakeCatalog& catalog);
void SeedCatalog(FakeCatalog& catalog);
// The routines of the catalog seed, in "cat-alpha": in "sales" a PROCEDURE
// with IN, OUT and INOUT parameters, a FUNCTION with one IN parameter (and
// its return row), a TABLE FUNCTION, a procedure without parameters,
// "abc", "a_c" and "CamelProc"; in "sales_eu" one procedure. Creates the
// project and the two datasets when they are missing.
void SeedCatalogRoutines(FakeCatalog& catalog);
void SeedBench(FakeCatalog& catalog, std::int64_t rows = kBenchRows);
// Applies each seed of a comma-separated list ("bench:<rows>" seeds the
// bench table with that many rows); false for an unknown name
// (seeds before it stay applied).
bool ApplySeeds(FakeCatalog& catalog, std::string const& names);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_SEEDS_H
