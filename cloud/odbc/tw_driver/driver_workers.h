// The driver's own workers, bound for the export frames.
//
// The frames call `W::<Worker>(...)`; the exports use `DriverWorkers` as W,
// tests use a recording double with the same member names.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_DRIVER_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_DRIVER_WORKERS_H_

#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_workers.h"
#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_workers.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/unimplemented_workers.h"
#include "cloud/odbc/tw_driver/odbc_diagnostics.h"
#include "cloud/odbc/tw_driver/odbc_environment.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct DriverWorkers {
#define TW_WORKER(Name) \
  static constexpr auto* Name = &::korvel::cloud::odbc_tw_driver_internal::Name;
#include "cloud/odbc/tw_driver/worker_list.h"
#undef TW_WORKER
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_DRIVER_WORKERS_H_
