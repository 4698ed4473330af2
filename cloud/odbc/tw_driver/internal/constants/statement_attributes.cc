/*
 * Holds two lookup tables keyed by attribute number: starting values and settable values. They are
 * meant to be read together, since a key in the second is expected in the first, and a new
 * settable attribute needs a line in both.
 */
#include "cloud/odbc/tw_driver/internal/constants/statement_attributes.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Every caller shares this one read-only map, so a statement that changes a value needs storage of
// its own.
const std::map<SQLINTEGER, SQLULEN>& DefaultStatementAttributes() {
  static const std::map<SQLINTEGER, SQLULEN>* const defaults =
      new std::map<SQLINTEGER, SQLULEN>{
          {SQL_ATTR_QUERY_TIMEOUT, 0},
          {SQL_ATTR_MAX_ROWS, 0},
          {SQL_ATTR_NOSCAN, SQL_NOSCAN_OFF},
          {SQL_ATTR_MAX_LENGTH, 0},
          {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF},
          {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY},
          {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY},
          {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON},
          {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF},
          {SQL_ATTR_ROW_NUMBER, 0},
          {SQL_ATTR_ENABLE_AUTO_IPD, SQL_TRUE},
          {SQL_ATTR_METADATA_ID, SQL_FALSE},
          {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE},
          {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED},
      };
  return *defaults;
}

const std::map<SQLINTEGER, std::vector<SQLULEN>>&
AcceptedStatementAttributeValues() {
  using AcceptedValues = std::map<SQLINTEGER, std::vector<SQLULEN>>;
  // An empty list and a missing key mean opposite things: SQL_ATTR_MAX_ROWS takes any number,
  // while SQL_ATTR_ROW_NUMBER is not settable. A starting value need not be listed: cursor
  // sensitivity starts as SQL_UNSPECIFIED, yet only SQL_INSENSITIVE can be set.
  static const AcceptedValues* const accepted = new AcceptedValues{
      {SQL_ATTR_QUERY_TIMEOUT, {}},
      {SQL_ATTR_MAX_ROWS, {}},
      {SQL_ATTR_NOSCAN, {SQL_NOSCAN_OFF, SQL_NOSCAN_ON}},
      {SQL_ATTR_MAX_LENGTH, {}},
      {SQL_ATTR_ASYNC_ENABLE, {SQL_ASYNC_ENABLE_OFF, SQL_ASYNC_ENABLE_ON}},
      {SQL_ATTR_CURSOR_TYPE, {SQL_CURSOR_FORWARD_ONLY}},
      {SQL_ATTR_CONCURRENCY, {SQL_CONCUR_READ_ONLY}},
      {SQL_ATTR_RETRIEVE_DATA, {SQL_RD_ON}},
      {SQL_ATTR_USE_BOOKMARKS, {SQL_UB_OFF}},
      {SQL_ATTR_ENABLE_AUTO_IPD, {SQL_TRUE, SQL_FALSE}},
      {SQL_ATTR_METADATA_ID, {SQL_TRUE, SQL_FALSE}},
      {SQL_ATTR_CURSOR_SCROLLABLE, {SQL_NONSCROLLABLE}},
      {SQL_ATTR_CURSOR_SENSITIVITY, {SQL_INSENSITIVE}},
  };
  return *accepted;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
