// Writing one SQLGetInfo answer into the application's buffers.
//
// A text answer is copied NUL-terminated (cut with "01004" when it does not
// fit; the length output always receives the full length); a 16-bit or
// 32-bit answer is stored whole with its size as the length, whatever the
// buffer length says. A record made while writing is appended to the
// connection's diagnostics.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFO_WRITERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFO_WRITERS_H_

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class SQLGetInfoVal {
 public:
  virtual ~SQLGetInfoVal() = default;

  // `connection` may be null: records are then only returned in the code.
  virtual SQLRETURN InfoValToResponse(ConnectionHandle* connection,
                                      SQLPOINTER value,
                                      SQLSMALLINT buffer_length,
                                      SQLSMALLINT* length) const = 0;

 protected:
  // Logs the record at INFO and appends it to the connection's diagnostics.
  static void AddDiagnostics(ConnectionHandle* connection,
                             const odbc_internal::StatusRecord& record);
};

class SQLGetInfoSqlChar : public SQLGetInfoVal {
 public:
  explicit SQLGetInfoSqlChar(std::string text) : text_(std::move(text)) {}
  SQLRETURN InfoValToResponse(ConnectionHandle* connection, SQLPOINTER value,
                              SQLSMALLINT buffer_length,
                              SQLSMALLINT* length) const override;

 private:
  std::string text_;
};

class SQLGetInfoSqlUInteger : public SQLGetInfoVal {
 public:
  explicit SQLGetInfoSqlUInteger(SQLUINTEGER number) : number_(number) {}
  SQLRETURN InfoValToResponse(ConnectionHandle* connection, SQLPOINTER value,
                              SQLSMALLINT buffer_length,
                              SQLSMALLINT* length) const override;

 private:
  SQLUINTEGER number_;
};

class SQLGetInfoSqlUSmallInt : public SQLGetInfoVal {
 public:
  explicit SQLGetInfoSqlUSmallInt(SQLUSMALLINT number) : number_(number) {}
  SQLRETURN InfoValToResponse(ConnectionHandle* connection, SQLPOINTER value,
                              SQLSMALLINT buffer_length,
                              SQLSMALLINT* length) const override;

 private:
  SQLUSMALLINT number_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFO_WRITERS_H_
