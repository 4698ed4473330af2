// Every export's frame, as static members of `ExportFrames<W>`.
//
// Expanded from the export table with the workers `W`; the shared library's
// exports expand the same table with the driver's workers, so tests that run
// `ExportFrames<RecordingWorkers>` exercise exactly the exported frames.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_EXPORT_FRAMES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_EXPORT_FRAMES_H_

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "cloud/odbc/tw_driver/odbc_commons.h"
#include "cloud/odbc/tw_driver/wide_forms.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// SQLAllocHandle: one allocator per handle type.
template <typename W>
SQLRETURN AllocateHandle(SQLSMALLINT handle_type, SQLHANDLE input,
                         SQLHANDLE* output) {
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return W::SQLAllocEnvHandle(output);
    case SQL_HANDLE_DBC:
      return W::SQLAllocConnHandle(input, output);
    case SQL_HANDLE_STMT:
      return W::SQLAllocStmtHandle(input, output);
    case SQL_HANDLE_DESC:
      return W::SQLAllocDescHandle(input, output);
    default:
      return SQL_INVALID_HANDLE;
  }
}

template <typename W>
struct ExportFrames {
#define TW_DEFINE_EXPORT(Ret, Name, ReportName, Init, Lock, Params, Body) \
  static Ret Name Params {                                                \
    return RunExport<Ret>(ReportName, Init, Lock,                         \
                          [&]() -> Ret { return Body; });                 \
  }
#include "cloud/odbc/tw_driver/export_table.h"
#undef TW_DEFINE_EXPORT
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_EXPORT_FRAMES_H_
