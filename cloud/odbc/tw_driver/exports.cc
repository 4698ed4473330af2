// The driver's exported ODBC functions and ConfigDSN, expanded from the one
// export table with the driver's own workers. The frame of each is
// `RunExport` (odbc_commons.h); this file holds no logic of its own.
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"

namespace {
using W = ::korvel::cloud::odbc_tw_driver_internal::DriverWorkers;
using ::korvel::cloud::odbc_tw_driver_internal::AllocateHandle;
using ::korvel::cloud::odbc_tw_driver_internal::kInit;
using ::korvel::cloud::odbc_tw_driver_internal::kNoInit;
using ::korvel::cloud::odbc_tw_driver_internal::LockPlan;
using ::korvel::cloud::odbc_tw_driver_internal::RunExport;
using ::korvel::cloud::odbc_tw_driver_internal::WideForms;
}  // namespace

#define TW_DEFINE_EXPORT(Ret, Name, ReportName, Init, Lock, Params, Body) \
  extern "C" __attribute__((visibility("default"))) Ret SQL_API Name Params { \
    return RunExport<Ret>(ReportName, Init, Lock,                         \
                          [&]() -> Ret { return Body; });                 \
  }
#include "cloud/odbc/tw_driver/export_table.h"
#undef TW_DEFINE_EXPORT
