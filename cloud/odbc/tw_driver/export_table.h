// The one table of the driver's exports.
//
// Each row names an export, whether it starts the driver's logging first,
// which handle it locks, its parameters (as the ODBC headers declare them)
// and its body: the worker it calls (`W::<Function>Internal`) or, for the
// wide forms, the conversion around it (`WideForms<W>::<Function>W`). A
// consumer defines
//   TW_DEFINE_EXPORT(Ret, Name, ReportName, Init, Lock, Params, Body)
// and includes this file; TW_FN_A rows give the plain name and its A twin,
// which reports lock failures under the plain name.
//
// No include guard: the table is expanded once per consumer.

#ifndef TW_DEFINE_EXPORT
#error "define TW_DEFINE_EXPORT before including export_table.h"
#endif

#define TW_FN(Name, Init, Lock, Params, Body) \
  TW_DEFINE_EXPORT(SQLRETURN, Name, #Name, Init, Lock, Params, Body)
#define TW_FN_A(Name, Init, Lock, Params, Body)                        \
  TW_DEFINE_EXPORT(SQLRETURN, Name, #Name, Init, Lock, Params, Body)   \
  TW_DEFINE_EXPORT(SQLRETURN, Name##A, #Name, Init, Lock, Params, Body)

// Statement functions wait for a canceled task and answer "HY010" while
// asynchronous work is pending; the functions that start or poll that work
// (and SQLSetStmtAttr, which may switch it off) lock with TW_STMT_POLL.
#define TW_STMT(h) LockPlan::OnStatement(h)
#define TW_STMT_POLL(h) LockPlan::On(SQL_HANDLE_STMT, h)
#define TW_DBC(h) LockPlan::On(SQL_HANDLE_DBC, h)
#define TW_DESC(h) LockPlan::On(SQL_HANDLE_DESC, h)

// ---- handles and environment
TW_FN(SQLAllocHandle, kInit, LockPlan::Allocation(HandleType, InputHandle),
      (SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle),
      AllocateHandle<W>(HandleType, InputHandle, OutputHandle))
TW_FN(SQLFreeHandle, kInit, LockPlan::Parent(HandleType, Handle),
      (SQLSMALLINT HandleType, SQLHANDLE Handle),
      W::SQLFreeHandleInternal(HandleType, Handle))
TW_FN(SQLGetEnvAttr, kInit,
      LockPlan::OnWithoutReport(SQL_HANDLE_ENV, EnvironmentHandle),
      (SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
       SQLINTEGER BufferLength, SQLINTEGER* StringLength),
      W::SQLGetEnvAttrInternal(EnvironmentHandle, Attribute, Value,
                               BufferLength, StringLength))
TW_FN(SQLSetEnvAttr, kInit,
      LockPlan::OnWithoutReport(SQL_HANDLE_ENV, EnvironmentHandle),
      (SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
       SQLINTEGER StringLength),
      W::SQLSetEnvAttrInternal(EnvironmentHandle, Attribute, Value,
                               StringLength))
TW_FN(SQLEndTran, kInit, LockPlan::On(HandleType, Handle),
      (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType),
      W::SQLEndTranInternal(HandleType, Handle, CompletionType))

// ---- diagnostics (reading them posts none, a failed lock included)
TW_FN_A(SQLGetDiagField, kInit, LockPlan::OnWithoutReport(HandleType, Handle),
        (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
         SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo,
         SQLSMALLINT BufferLength, SQLSMALLINT* StringLength),
        W::SQLGetDiagFieldInternal(HandleType, Handle, RecNumber,
                                   DiagIdentifier, DiagInfo, BufferLength,
                                   StringLength))
TW_FN(SQLGetDiagFieldW, kInit, LockPlan::OnWithoutReport(HandleType, Handle),
      (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
       SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo,
       SQLSMALLINT BufferLength, SQLSMALLINT* StringLength),
      WideForms<W>::SQLGetDiagFieldW(HandleType, Handle, RecNumber,
                                     DiagIdentifier, DiagInfo, BufferLength,
                                     StringLength))
TW_FN_A(SQLGetDiagRec, kInit, LockPlan::OnWithoutReport(HandleType, Handle),
        (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
         SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText,
         SQLSMALLINT BufferLength, SQLSMALLINT* TextLength),
        W::SQLGetDiagRecInternal(HandleType, Handle, RecNumber, Sqlstate,
                                 NativeError, MessageText, BufferLength,
                                 TextLength))
TW_FN(SQLGetDiagRecW, kInit, LockPlan::OnWithoutReport(HandleType, Handle),
      (SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
       SQLWCHAR* Sqlstate, SQLINTEGER* NativeError, SQLWCHAR* MessageText,
       SQLSMALLINT BufferLength, SQLSMALLINT* TextLength),
      WideForms<W>::SQLGetDiagRecW(HandleType, Handle, RecNumber, Sqlstate,
                                   NativeError, MessageText, BufferLength,
                                   TextLength))

// ---- connections
TW_FN_A(SQLConnect, kInit, TW_DBC(ConnectionHandle),
        (SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
         SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
         SQLSMALLINT NameLength3),
        W::SQLConnectInternal(ConnectionHandle, ServerName, NameLength1,
                              UserName, NameLength2, Authentication,
                              NameLength3))
TW_FN(SQLConnectW, kInit, TW_DBC(ConnectionHandle),
      (SQLHDBC ConnectionHandle, SQLWCHAR* ServerName, SQLSMALLINT NameLength1,
       SQLWCHAR* UserName, SQLSMALLINT NameLength2, SQLWCHAR* Authentication,
       SQLSMALLINT NameLength3),
      WideForms<W>::SQLConnectW(ConnectionHandle, ServerName, NameLength1,
                                UserName, NameLength2, Authentication,
                                NameLength3))
TW_FN_A(SQLDriverConnect, kInit, TW_DBC(hdbc),
        (SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
         SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
         SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
         SQLUSMALLINT fDriverCompletion),
        W::SQLDriverConnectInternal(hdbc, hwnd, szConnStrIn, cbConnStrIn,
                                    szConnStrOut, cbConnStrOutMax,
                                    pcbConnStrOut, fDriverCompletion))
TW_FN(SQLDriverConnectW, kInit, TW_DBC(hdbc),
      (SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn,
       SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
       SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
       SQLUSMALLINT fDriverCompletion),
      WideForms<W>::SQLDriverConnectW(hdbc, hwnd, szConnStrIn, cbConnStrIn,
                                      szConnStrOut, cbConnStrOutMax,
                                      pcbConnStrOut, fDriverCompletion))
TW_FN_A(SQLBrowseConnect, kInit, TW_DBC(hdbc),
        (SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
         SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
         SQLSMALLINT* pcbConnStrOut),
        W::SQLBrowseConnectInternal(hdbc, szConnStrIn, cbConnStrIn,
                                    szConnStrOut, cbConnStrOutMax,
                                    pcbConnStrOut))
TW_FN(SQLBrowseConnectW, kInit, TW_DBC(hdbc),
      (SQLHDBC hdbc, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
       SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
       SQLSMALLINT* pcbConnStrOut),
      WideForms<W>::SQLBrowseConnectW(hdbc, szConnStrIn, cbConnStrIn,
                                      szConnStrOut, cbConnStrOutMax,
                                      pcbConnStrOut))
TW_FN(SQLDisconnect, kInit, TW_DBC(ConnectionHandle),
      (SQLHDBC ConnectionHandle), W::SQLDisconnectInternal(ConnectionHandle))
TW_FN_A(SQLGetConnectAttr, kInit, TW_DBC(hdbc),
        (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
         SQLINTEGER cbValueMax, SQLINTEGER* pcbValue),
        W::SQLGetConnectAttrInternal(hdbc, fAttribute, rgbValue, cbValueMax,
                                     pcbValue))
TW_FN(SQLGetConnectAttrW, kInit, TW_DBC(hdbc),
      (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
       SQLINTEGER cbValueMax, SQLINTEGER* pcbValue),
      WideForms<W>::SQLGetConnectAttrW(hdbc, fAttribute, rgbValue, cbValueMax,
                                       pcbValue))
TW_FN_A(SQLSetConnectAttr, kInit, TW_DBC(hdbc),
        (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
         SQLINTEGER cbValue),
        W::SQLSetConnectAttrInternal(hdbc, fAttribute, rgbValue, cbValue))
TW_FN(SQLSetConnectAttrW, kInit, TW_DBC(hdbc),
      (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
       SQLINTEGER cbValue),
      WideForms<W>::SQLSetConnectAttrW(hdbc, fAttribute, rgbValue, cbValue))
TW_FN_A(SQLNativeSql, kInit, TW_DBC(hdbc),
        (SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
         SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr),
        W::SQLNativeSqlInternal(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr,
                                cbSqlStrMax, pcbSqlStr))
TW_FN(SQLNativeSqlW, kInit, TW_DBC(hdbc),
      (SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
       SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr),
      WideForms<W>::SQLNativeSqlW(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr,
                                  cbSqlStrMax, pcbSqlStr))
TW_FN(SQLGetFunctions, kInit, TW_DBC(ConnectionHandle),
      (SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
       SQLUSMALLINT* Supported),
      W::SQLGetFunctionsInternal(ConnectionHandle, FunctionId, Supported))
TW_FN_A(SQLGetInfo, kInit, TW_DBC(hdbc),
        (SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
         SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue),
        W::SQLGetInfoInternal(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax,
                              pcbInfoValue))
TW_FN(SQLGetInfoW, kInit, TW_DBC(hdbc),
      (SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
       SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue),
      WideForms<W>::SQLGetInfoW(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax,
                                pcbInfoValue))

// ---- descriptors
TW_FN(SQLCopyDesc, kInit, LockPlan::Descriptors(SourceDescHandle, TargetDescHandle),
      (SQLHDESC SourceDescHandle, SQLHDESC TargetDescHandle),
      W::SQLCopyDescInternal(SourceDescHandle, TargetDescHandle))
TW_FN_A(SQLGetDescField, kInit, TW_DESC(hdesc),
        (SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT iField,
         SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue),
        W::SQLGetDescFieldInternal(hdesc, iRecord, iField, rgbValue,
                                   cbValueMax, pcbValue))
TW_FN(SQLGetDescFieldW, kInit, TW_DESC(hdesc),
      (SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT iField,
       SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue),
      WideForms<W>::SQLGetDescFieldW(hdesc, iRecord, iField, rgbValue,
                                     cbValueMax, pcbValue))
TW_FN_A(SQLGetDescRec, kInit, TW_DESC(hdesc),
        (SQLHDESC hdesc, SQLSMALLINT iRecord, SQLCHAR* szName,
         SQLSMALLINT cbNameMax, SQLSMALLINT* pcbName, SQLSMALLINT* pfType,
         SQLSMALLINT* pfSubType, SQLLEN* pLength, SQLSMALLINT* pPrecision,
         SQLSMALLINT* pScale, SQLSMALLINT* pNullable),
        W::SQLGetDescRecInternal(hdesc, iRecord, szName, cbNameMax, pcbName,
                                 pfType, pfSubType, pLength, pPrecision,
                                 pScale, pNullable))
TW_FN(SQLGetDescRecW, kInit, TW_DESC(hdesc),
      (SQLHDESC hdesc, SQLSMALLINT iRecord, SQLWCHAR* szName,
       SQLSMALLINT cbNameMax, SQLSMALLINT* pcbName, SQLSMALLINT* pfType,
       SQLSMALLINT* pfSubType, SQLLEN* pLength, SQLSMALLINT* pPrecision,
       SQLSMALLINT* pScale, SQLSMALLINT* pNullable),
      WideForms<W>::SQLGetDescRecW(hdesc, iRecord, szName, cbNameMax, pcbName,
                                   pfType, pfSubType, pLength, pPrecision,
                                   pScale, pNullable))
TW_FN(SQLSetDescField, kInit, TW_DESC(DescriptorHandle),
      (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber,
       SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength),
      W::SQLSetDescFieldInternal(DescriptorHandle, RecNumber, FieldIdentifier,
                                 Value, BufferLength))
TW_FN(SQLSetDescFieldW, kInit, TW_DESC(DescriptorHandle),
      (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber,
       SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength),
      WideForms<W>::SQLSetDescFieldW(DescriptorHandle, RecNumber,
                                     FieldIdentifier, Value, BufferLength))
TW_FN(SQLSetDescRec, kInit, TW_DESC(DescriptorHandle),
      (SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT Type,
       SQLSMALLINT SubType, SQLLEN Length, SQLSMALLINT Precision,
       SQLSMALLINT Scale, SQLPOINTER Data, SQLLEN* StringLength,
       SQLLEN* Indicator),
      W::SQLSetDescRecInternal(DescriptorHandle, RecNumber, Type, SubType,
                               Length, Precision, Scale, Data, StringLength,
                               Indicator))

// ---- statements
TW_FN(SQLBindCol, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
       SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
       SQLLEN* StrLen_or_Ind),
      W::SQLBindColInternal(StatementHandle, ColumnNumber, TargetType,
                            TargetValue, BufferLength, StrLen_or_Ind))
TW_FN(SQLBindParameter, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
       SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
       SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
       SQLLEN* pcbValue),
      W::SQLBindParameterInternal(hstmt, ipar, fParamType, fCType, fSqlType,
                                  cbColDef, ibScale, rgbValue, cbValueMax,
                                  pcbValue))
TW_FN(SQLCancel, kInit, LockPlan::None(), (SQLHSTMT StatementHandle),
      W::SQLCancelInternal(StatementHandle))
TW_FN(SQLCloseCursor, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle), W::SQLCloseCursorInternal(StatementHandle))
TW_FN(SQLColAttribute, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
       SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute,
       SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
       SQLLEN* NumericAttribute),
      W::SQLColAttributeInternal(StatementHandle, ColumnNumber,
                                 FieldIdentifier, CharacterAttribute,
                                 BufferLength, StringLength, NumericAttribute))
TW_FN(SQLColAttributeW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
       SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
       SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr),
      WideForms<W>::SQLColAttributeW(hstmt, iCol, iField, pCharAttr,
                                     cbCharAttrMax, pcbCharAttr, pNumAttr))
TW_FN_A(SQLColAttributes, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
         SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
         SQLLEN* pfDesc),
        W::SQLColAttributesInternal(hstmt, icol, fDescType, rgbDesc, cbDescMax,
                                    pcbDesc, pfDesc))
TW_FN(SQLColAttributesW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
       SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
       SQLLEN* pfDesc),
      WideForms<W>::SQLColAttributesW(hstmt, icol, fDescType, rgbDesc,
                                      cbDescMax, pcbDesc, pfDesc))
TW_FN_A(SQLDescribeCol, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
         SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
         SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
         SQLSMALLINT* pfNullable),
        W::SQLDescribeColInternal(hstmt, icol, szColName, cbColNameMax,
                                  pcbColName, pfSqlType, pcbColDef, pibScale,
                                  pfNullable))
TW_FN(SQLDescribeColW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
       SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
       SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
       SQLSMALLINT* pfNullable),
      WideForms<W>::SQLDescribeColW(hstmt, icol, szColName, cbColNameMax,
                                    pcbColName, pfSqlType, pcbColDef, pibScale,
                                    pfNullable))
TW_FN(SQLDescribeParam, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber,
       SQLSMALLINT* DataType, SQLULEN* ParameterSize,
       SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable),
      W::SQLDescribeParamInternal(StatementHandle, ParameterNumber, DataType,
                                  ParameterSize, DecimalDigits, Nullable))
TW_FN_A(SQLExecDirect, kInit, TW_STMT_POLL(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr),
        W::SQLExecDirectInternal(hstmt, szSqlStr, cbSqlStr))
TW_FN(SQLExecDirectW, kInit, TW_STMT_POLL(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr),
      WideForms<W>::SQLExecDirectW(hstmt, szSqlStr, cbSqlStr))
TW_FN(SQLExecute, kInit, TW_STMT_POLL(StatementHandle),
      (SQLHSTMT StatementHandle),
      W::SQLExecuteInternal(StatementHandle))
TW_FN(SQLFetch, kInit, TW_STMT(StatementHandle), (SQLHSTMT StatementHandle),
      W::SQLFetchInternal(StatementHandle))
TW_FN(SQLFetchScroll, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation,
       SQLLEN FetchOffset),
      W::SQLFetchScrollInternal(StatementHandle, FetchOrientation,
                                FetchOffset))
TW_FN(SQLFreeStmt, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLUSMALLINT Option),
      W::SQLFreeStmtInternal(StatementHandle, Option))
TW_FN_A(SQLGetCursorName, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
         SQLSMALLINT* pcbCursor),
        W::SQLGetCursorNameInternal(hstmt, szCursor, cbCursorMax, pcbCursor))
TW_FN(SQLGetCursorNameW, kNoInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursorMax,
       SQLSMALLINT* pcbCursor),
      WideForms<W>::SQLGetCursorNameW(hstmt, szCursor, cbCursorMax, pcbCursor))
TW_FN(SQLGetData, kNoInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
       SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
       SQLLEN* StrLen_or_Ind),
      W::SQLGetDataInternal(StatementHandle, ColumnNumber, TargetType,
                            TargetValue, BufferLength, StrLen_or_Ind))
TW_FN_A(SQLGetStmtAttr, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
         SQLINTEGER cbValueMax, SQLINTEGER* pcbValue),
        W::SQLGetStmtAttrInternal(hstmt, fAttribute, rgbValue, cbValueMax,
                                  pcbValue))
TW_FN(SQLGetStmtAttrW, kNoInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
       SQLINTEGER cbValueMax, SQLINTEGER* pcbValue),
      W::SQLGetStmtAttrInternal(hstmt, fAttribute, rgbValue, cbValueMax,
                                pcbValue))
TW_FN(SQLSetStmtAttr, kInit, TW_STMT_POLL(StatementHandle),
      (SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
       SQLINTEGER StringLength),
      W::SQLSetStmtAttrInternal(StatementHandle, Attribute, Value,
                                StringLength))
TW_FN(SQLSetStmtAttrW, kInit, TW_STMT_POLL(hstmt),
      (SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
       SQLINTEGER cbValueMax),
      W::SQLSetStmtAttrInternal(hstmt, fAttribute, rgbValue, cbValueMax))
TW_FN_A(SQLGetTypeInfo, kInit, TW_STMT(StatementHandle),
        (SQLHSTMT StatementHandle, SQLSMALLINT DataType),
        W::SQLGetTypeInfoInternal(StatementHandle, DataType))
TW_FN(SQLGetTypeInfoW, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLSMALLINT DataType),
      W::SQLGetTypeInfoInternal(StatementHandle, DataType))
TW_FN(SQLMoreResults, kInit, TW_STMT_POLL(StatementHandle),
      (SQLHSTMT StatementHandle), W::SQLMoreResultsInternal(StatementHandle))
TW_FN(SQLNumParams, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLSMALLINT* ParameterCount),
      W::SQLNumParamsInternal(StatementHandle, ParameterCount))
TW_FN(SQLNumResultCols, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount),
      W::SQLNumResultColsInternal(StatementHandle, ColumnCount))
TW_FN(SQLParamData, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLPOINTER* Value),
      W::SQLParamDataInternal(StatementHandle, Value))
TW_FN_A(SQLPrepare, kInit, TW_STMT_POLL(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr),
        W::SQLPrepareInternal(hstmt, szSqlStr, cbSqlStr))
TW_FN(SQLPrepareW, kInit, TW_STMT_POLL(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr),
      WideForms<W>::SQLPrepareW(hstmt, szSqlStr, cbSqlStr))
TW_FN(SQLPutData, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind),
      W::SQLPutDataInternal(StatementHandle, Data, StrLen_or_Ind))
TW_FN(SQLRowCount, kInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLLEN* RowCount),
      W::SQLRowCountInternal(StatementHandle, RowCount))
TW_FN_A(SQLSetCursorName, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor),
        W::SQLSetCursorNameInternal(hstmt, szCursor, cbCursor))
TW_FN(SQLSetCursorNameW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursor),
      WideForms<W>::SQLSetCursorNameW(hstmt, szCursor, cbCursor))

// ---- catalog functions
TW_FN_A(SQLColumns, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
         SQLSMALLINT cbColumnName),
        W::SQLColumnsInternal(hstmt, szCatalogName, cbCatalogName,
                              szSchemaName, cbSchemaName, szTableName,
                              cbTableName, szColumnName, cbColumnName))
TW_FN(SQLColumnsW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
       SQLSMALLINT cbColumnName),
      WideForms<W>::SQLColumnsW(hstmt, szCatalogName, cbCatalogName,
                                szSchemaName, cbSchemaName, szTableName,
                                cbTableName, szColumnName, cbColumnName))
TW_FN_A(SQLForeignKeys, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName,
         SQLCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName,
         SQLCHAR* szPkTableName, SQLSMALLINT cbPkTableName,
         SQLCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName,
         SQLCHAR* szFkSchemaName, SQLSMALLINT cbFkSchemaName,
         SQLCHAR* szFkTableName, SQLSMALLINT cbFkTableName),
        W::SQLForeignKeysInternal(hstmt, szPkCatalogName, cbPkCatalogName,
                                  szPkSchemaName, cbPkSchemaName,
                                  szPkTableName, cbPkTableName,
                                  szFkCatalogName, cbFkCatalogName,
                                  szFkSchemaName, cbFkSchemaName,
                                  szFkTableName, cbFkTableName))
TW_FN(SQLForeignKeysW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName,
       SQLWCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName,
       SQLWCHAR* szPkTableName, SQLSMALLINT cbPkTableName,
       SQLWCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName,
       SQLWCHAR* szFkSchemaName, SQLSMALLINT cbFkSchemaName,
       SQLWCHAR* szFkTableName, SQLSMALLINT cbFkTableName),
      WideForms<W>::SQLForeignKeysW(hstmt, szPkCatalogName, cbPkCatalogName,
                                    szPkSchemaName, cbPkSchemaName,
                                    szPkTableName, cbPkTableName,
                                    szFkCatalogName, cbFkCatalogName,
                                    szFkSchemaName, cbFkSchemaName,
                                    szFkTableName, cbFkTableName))
TW_FN_A(SQLPrimaryKeys, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName),
        W::SQLPrimaryKeysInternal(hstmt, szCatalogName, cbCatalogName,
                                  szSchemaName, cbSchemaName, szTableName,
                                  cbTableName))
TW_FN(SQLPrimaryKeysW, kNoInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName),
      WideForms<W>::SQLPrimaryKeysW(hstmt, szCatalogName, cbCatalogName,
                                    szSchemaName, cbSchemaName, szTableName,
                                    cbTableName))
TW_FN_A(SQLProcedureColumns, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
         SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
         SQLSMALLINT cbColumnName),
        W::SQLProcedureColumnsInternal(hstmt, szCatalogName, cbCatalogName,
                                       szSchemaName, cbSchemaName, szProcName,
                                       cbProcName, szColumnName, cbColumnName))
TW_FN(SQLProcedureColumnsW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName,
       SQLSMALLINT cbProcName, SQLWCHAR* szColumnName,
       SQLSMALLINT cbColumnName),
      WideForms<W>::SQLProcedureColumnsW(hstmt, szCatalogName, cbCatalogName,
                                         szSchemaName, cbSchemaName,
                                         szProcName, cbProcName, szColumnName,
                                         cbColumnName))
TW_FN_A(SQLProcedures, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
         SQLSMALLINT cbProcName),
        W::SQLProcedureInternal(hstmt, szCatalogName, cbCatalogName,
                                szSchemaName, cbSchemaName, szProcName,
                                cbProcName))
TW_FN(SQLProceduresW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName,
       SQLSMALLINT cbProcName),
      WideForms<W>::SQLProceduresW(hstmt, szCatalogName, cbCatalogName,
                                   szSchemaName, cbSchemaName, szProcName,
                                   cbProcName))
TW_FN_A(SQLSpecialColumns, kNoInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szCatalogName,
         SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
         SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName, SQLUSMALLINT fScope, SQLUSMALLINT fNullable),
        W::SQLSpecialColumnsInternal(hstmt, fColType, szCatalogName,
                                     cbCatalogName, szSchemaName, cbSchemaName,
                                     szTableName, cbTableName, fScope,
                                     fNullable))
TW_FN(SQLSpecialColumnsW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szCatalogName,
       SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
       SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName, SQLUSMALLINT fScope, SQLUSMALLINT fNullable),
      WideForms<W>::SQLSpecialColumnsW(hstmt, fColType, szCatalogName,
                                       cbCatalogName, szSchemaName,
                                       cbSchemaName, szTableName, cbTableName,
                                       fScope, fNullable))
TW_FN_A(SQLStatistics, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
         SQLUSMALLINT fAccuracy),
        W::SQLStatisticsInternal(hstmt, szCatalogName, cbCatalogName,
                                 szSchemaName, cbSchemaName, szTableName,
                                 cbTableName, fUnique, fAccuracy))
TW_FN(SQLStatisticsW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy),
      WideForms<W>::SQLStatisticsW(hstmt, szCatalogName, cbCatalogName,
                                   szSchemaName, cbSchemaName, szTableName,
                                   cbTableName, fUnique, fAccuracy))
TW_FN_A(SQLTables, kInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName, SQLCHAR* szTableType,
         SQLSMALLINT cbTableType),
        W::SQLTablesInternal(hstmt, szCatalogName, cbCatalogName, szSchemaName,
                             cbSchemaName, szTableName, cbTableName,
                             szTableType, cbTableType))
TW_FN(SQLTablesW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName, SQLWCHAR* szTableType,
       SQLSMALLINT cbTableType),
      WideForms<W>::SQLTablesW(hstmt, szCatalogName, cbCatalogName,
                               szSchemaName, cbSchemaName, szTableName,
                               cbTableName, szTableType, cbTableType))

// ---- kept for their names only: "HYC00"
TW_FN(SQLBulkOperations, kNoInit, TW_STMT(StatementHandle),
      (SQLHSTMT StatementHandle, SQLSMALLINT Operation),
      (static_cast<void>(Operation),
       W::SQLUnsupportedStatementFunction(StatementHandle)))
TW_FN(SQLExtendedFetch, kNoInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
       SQLUSMALLINT* rgfRowStatus),
      (static_cast<void>(fFetchType), static_cast<void>(irow),
       static_cast<void>(pcrow), static_cast<void>(rgfRowStatus),
       W::SQLUnsupportedStatementFunction(hstmt)))
TW_FN_A(SQLColumnPrivileges, kNoInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
         SQLSMALLINT cbColumnName),
        W::SQLColumnPrivilegesInternal(hstmt, szCatalogName, cbCatalogName,
                                       szSchemaName, cbSchemaName, szTableName,
                                       cbTableName, szColumnName,
                                       cbColumnName))
TW_FN(SQLColumnPrivilegesW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
       SQLSMALLINT cbColumnName),
      WideForms<W>::SQLColumnPrivilegesW(hstmt, szCatalogName, cbCatalogName,
                                         szSchemaName, cbSchemaName,
                                         szTableName, cbTableName,
                                         szColumnName, cbColumnName))
TW_FN_A(SQLTablePrivileges, kNoInit, TW_STMT(hstmt),
        (SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
         SQLSMALLINT cbTableName),
        W::SQLTablePrivilegesInternal(hstmt, szCatalogName, cbCatalogName,
                                      szSchemaName, cbSchemaName, szTableName,
                                      cbTableName))
TW_FN(SQLTablePrivilegesW, kInit, TW_STMT(hstmt),
      (SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
       SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
       SQLSMALLINT cbTableName),
      WideForms<W>::SQLTablePrivilegesW(hstmt, szCatalogName, cbCatalogName,
                                        szSchemaName, cbSchemaName,
                                        szTableName, cbTableName))

// ---- DSN setup (returns a BOOL, takes no lock)
TW_DEFINE_EXPORT(BOOL, ConfigDSN, "ConfigDSN", kInit, LockPlan::None(),
                 (HWND hwndParent, WORD fRequest, LPCSTR lpszDriver,
                  LPCSTR lpszAttributes),
                 static_cast<BOOL>(static_cast<unsigned char>(
                     W::ConfigDSNInternal(hwndParent, fRequest, lpszDriver,
                                          lpszAttributes))))

#undef TW_FN
#undef TW_FN_A
#undef TW_STMT
#undef TW_DBC
#undef TW_DESC
