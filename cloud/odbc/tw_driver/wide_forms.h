// The bodies of the wide (W) exports: UTF-16 arguments to UTF-8, the narrow
// worker, UTF-8 results back to UTF-16.
//
// `W` supplies the workers (the driver's own, or a test double). Every text
// result goes through a zeroed `NarrowScratch` (a worker that may run twice
// starts small and runs again with room for its whole text; one that may
// not gets room for the application's capacity), and then through
// `FinishWideText`, which cuts it at a character boundary, terminates it
// inside the application's buffer and reports the length in characters
// (bytes for the byte-counted buffers). A null output buffer asks for the
// length only. A failed argument conversion ends the call with the
// conversion's record on the handle; the worker is not called.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_WIDE_FORMS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_WIDE_FORMS_H_

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

#include "cloud/odbc/tw_driver/internal/constants/odbc2_column_fields.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"
#include "cloud/odbc/tw_driver/wide_text.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace wide_internal {

// Runs a worker into `scratch`; a read-only worker whose text did not fit
// runs once more with room for all of it.
template <typename L, typename Run>
SQLRETURN RunIntoScratch(NarrowScratch& scratch, bool read_only, L* reported,
                         Run&& run) {
  L length = 0;
  SQLRETURN rc = run(scratch.data(), scratch.template size_as<L>(), &length);
  if (read_only && SQL_SUCCEEDED(rc) && length > 0 &&
      static_cast<std::size_t>(length) >= scratch.size() &&
      scratch.size() < static_cast<std::size_t>(std::numeric_limits<L>::max())) {
    scratch.Resize(static_cast<std::size_t>(length) + 1);
    length = 0;
    rc = run(scratch.data(), scratch.template size_as<L>(), &length);
  }
  *reported = length;
  return rc;
}

// The first failed conversion among `texts`, reported on `handle`.
template <typename... Texts>
bool AnyFailed(SQLHANDLE handle, SQLRETURN* rc, const Texts&... texts) {
  bool failed = false;
  auto check = [&](const NarrowedText& text) {
    if (!failed && !text.ok()) {
      failed = true;
      *rc = ReportFrameFailure(handle, text.failure());
    }
  };
  (check(texts), ...);
  return failed;
}

// The shared body of the forms whose wide texts are arguments only: the
// first failed conversion among `texts` ends the call, reported on
// `handle`; otherwise `worker` gets each text's UTF-8 data and its length
// as L, in order.
template <typename L, typename Worker, typename... Texts>
SQLRETURN CallWithNarrowed(SQLHANDLE handle, Worker&& worker,
                           Texts&&... texts) {
  SQLRETURN rc;
  if (AnyFailed(handle, &rc, texts...)) return rc;
  return std::apply(worker, std::tuple_cat(std::make_tuple(
                                texts.data(), texts.template length<L>())...));
}

inline SQLLEN CharCapacity(SQLLEN buffer_length) {
  return buffer_length > 0 ? buffer_length : 0;
}
inline SQLLEN ByteCapacityInChars(SQLLEN buffer_length) {
  return buffer_length > 0 ? buffer_length / 2 : 0;
}

// How the application counts its wide text buffer and length output.
enum class WideUnit { kCharacters, kBytes };

// The shared tail of every wide form that returns text: `run` (a worker
// call given a narrow buffer, its size and a length output of type L)
// writes into a zeroed scratch; its text is then copied into `out` as
// UTF-16, terminated and cut at a character boundary, and the full length
// is stored in `out_length`. A read-only worker starts with the small
// scratch and runs again when its text did not fit; any other gets room for
// the application's capacity (its buffer lengths are 16-bit). `record_handle`
// receives "01004" when the copy cuts (null: none).
template <typename L, typename Run>
SQLRETURN WideTextResult(SQLHANDLE record_handle, WideUnit unit,
                         bool read_only, bool need_data_is_result,
                         SQLWCHAR* out, SQLLEN buffer_length, L* out_length,
                         Run&& run) {
  const SQLLEN capacity = unit == WideUnit::kBytes
                              ? ByteCapacityInChars(buffer_length)
                              : CharCapacity(buffer_length);
  NarrowScratch scratch(read_only ? 0 : capacity);
  L reported = 0;
  SQLRETURN rc = RunIntoScratch<L>(scratch, read_only, &reported, run);
  if (!SQL_SUCCEEDED(rc) && !(need_data_is_result && rc == SQL_NEED_DATA)) {
    return rc;
  }
  SQLLEN full = 0;
  rc = FinishWideText(rc, scratch.text(), reported, out, capacity, &full,
                      record_handle);
  // The full length is never negative.
  StoreLength(out_length,
              static_cast<std::uint64_t>(unit == WideUnit::kBytes ? full * 2
                                                                  : full));
  return rc;
}

}  // namespace wide_internal

template <typename W>
struct WideForms {
  using S = SQLSMALLINT;
  static constexpr auto kChars = wide_internal::WideUnit::kCharacters;
  static constexpr auto kBytes = wide_internal::WideUnit::kBytes;

  // ---- arguments in only

  static SQLRETURN SQLExecDirectW(SQLHSTMT h, SQLWCHAR* text, SQLINTEGER len) {
    return wide_internal::CallWithNarrowed<SQLINTEGER>(
        h, [&](auto... a) { return W::SQLExecDirectInternal(h, a...); },
        NarrowedText(text, len));
  }

  static SQLRETURN SQLPrepareW(SQLHSTMT h, SQLWCHAR* text, SQLINTEGER len) {
    return wide_internal::CallWithNarrowed<SQLINTEGER>(
        h, [&](auto... a) { return W::SQLPrepareInternal(h, a...); },
        NarrowedText(text, len));
  }

  static SQLRETURN SQLColumnsW(SQLHSTMT h, SQLWCHAR* c, S cl, SQLWCHAR* s,
                               S sl, SQLWCHAR* t, S tl, SQLWCHAR* k, S kl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLColumnsInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl),
        NarrowedText(k, kl));
  }

  static SQLRETURN SQLTablesW(SQLHSTMT h, SQLWCHAR* c, S cl, SQLWCHAR* s, S sl,
                              SQLWCHAR* t, S tl, SQLWCHAR* k, S kl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLTablesInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl),
        NarrowedText(k, kl));
  }

  static SQLRETURN SQLProcedureColumnsW(SQLHSTMT h, SQLWCHAR* c, S cl,
                                        SQLWCHAR* s, S sl, SQLWCHAR* p, S pl,
                                        SQLWCHAR* k, S kl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLProcedureColumnsInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(p, pl),
        NarrowedText(k, kl));
  }

  static SQLRETURN SQLForeignKeysW(SQLHSTMT h, SQLWCHAR* pc, S pcl,
                                   SQLWCHAR* ps, S psl, SQLWCHAR* pt, S ptl,
                                   SQLWCHAR* fc, S fcl, SQLWCHAR* fs, S fsl,
                                   SQLWCHAR* ft, S ftl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLForeignKeysInternal(h, a...); },
        NarrowedText(pc, pcl), NarrowedText(ps, psl), NarrowedText(pt, ptl),
        NarrowedText(fc, fcl), NarrowedText(fs, fsl), NarrowedText(ft, ftl));
  }

  static SQLRETURN SQLPrimaryKeysW(SQLHSTMT h, SQLWCHAR* c, S cl, SQLWCHAR* s,
                                   S sl, SQLWCHAR* t, S tl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLPrimaryKeysInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl));
  }

  static SQLRETURN SQLProceduresW(SQLHSTMT h, SQLWCHAR* c, S cl, SQLWCHAR* s,
                                  S sl, SQLWCHAR* p, S pl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLProcedureInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(p, pl));
  }

  static SQLRETURN SQLSpecialColumnsW(SQLHSTMT h, SQLUSMALLINT id_type,
                                      SQLWCHAR* c, S cl, SQLWCHAR* s, S sl,
                                      SQLWCHAR* t, S tl, SQLUSMALLINT scope,
                                      SQLUSMALLINT nullable) {
    return wide_internal::CallWithNarrowed<S>(
        h,
        [&](auto... a) {
          return W::SQLSpecialColumnsInternal(h, id_type, a..., scope,
                                              nullable);
        },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl));
  }

  static SQLRETURN SQLStatisticsW(SQLHSTMT h, SQLWCHAR* c, S cl, SQLWCHAR* s,
                                  S sl, SQLWCHAR* t, S tl, SQLUSMALLINT unique,
                                  SQLUSMALLINT reserved) {
    return wide_internal::CallWithNarrowed<S>(
        h,
        [&](auto... a) {
          return W::SQLStatisticsInternal(h, a..., unique, reserved);
        },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl));
  }

  static SQLRETURN SQLColumnPrivilegesW(SQLHSTMT h, SQLWCHAR* c, S cl,
                                        SQLWCHAR* s, S sl, SQLWCHAR* t, S tl,
                                        SQLWCHAR* k, S kl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLColumnPrivilegesInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl),
        NarrowedText(k, kl));
  }

  static SQLRETURN SQLTablePrivilegesW(SQLHSTMT h, SQLWCHAR* c, S cl,
                                       SQLWCHAR* s, S sl, SQLWCHAR* t, S tl) {
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLTablePrivilegesInternal(h, a...); },
        NarrowedText(c, cl), NarrowedText(s, sl), NarrowedText(t, tl));
  }

  static SQLRETURN SQLConnectW(SQLHDBC h, SQLWCHAR* server, S server_length,
                               SQLWCHAR* user, S user_length, SQLWCHAR* auth,
                               S auth_length) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (server == nullptr) {
      return ReportFrameFailure(h, odbc_internal::MakeNullPointerRecord());
    }
    NarrowedText server8(server, server_length);
    SQLRETURN rc;
    if (wide_internal::AnyFailed(h, &rc, server8)) return rc;
    if (server8.text().empty()) {
      return ReportFrameFailure(
          h, odbc_internal::StatusRecord("HY090", "Invalid server name length"));
    }
    NarrowedText user8(user, user_length);
    NarrowedText auth8(auth, auth_length);
    if (wide_internal::AnyFailed(h, &rc, user8, auth8)) return rc;
    if (user8.is_null() || user8.text().empty()) {
      SQLCHAR empty_user[1] = {0};
      SQLCHAR empty_auth[1] = {0};
      return W::SQLConnectInternal(h, server8.data(), server8.length<S>(),
                                   empty_user, 0, empty_auth, 0);
    }
    if (auth8.is_null() || auth8.text().empty()) {
      return ReportFrameFailure(
          h, odbc_internal::StatusRecord(
                 "28000", "Invalid authorization: a user name needs an "
                          "authentication string"));
    }
    return W::SQLConnectInternal(h, server8.data(), server8.length<S>(),
                                 user8.data(), user8.length<S>(), auth8.data(),
                                 auth8.length<S>());
  }

  static SQLRETURN SQLSetCursorNameW(SQLHSTMT h, SQLWCHAR* name, S length) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (length <= 0 && length != SQL_NTS) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::CallWithNarrowed<S>(
        h, [&](auto... a) { return W::SQLSetCursorNameInternal(h, a...); },
        NarrowedText(name, length));
  }

  static SQLRETURN SQLSetConnectAttrW(SQLHDBC h, SQLINTEGER attribute,
                                      SQLPOINTER value, SQLINTEGER length) {
    if (!IsTextConnectionAttribute(attribute) || value == nullptr) {
      return W::SQLSetConnectAttrInternal(h, attribute, value, length);
    }
    // A positive length counts bytes of UTF-16. One byte holds no
    // character: halved to 0 it would mean "up to the terminator" and read
    // past the application's buffer, so it stands for the empty text.
    if (length == 1) {
      SQLCHAR empty[1] = {0};
      return W::SQLSetConnectAttrInternal(h, attribute, empty, 0);
    }
    NarrowedText value8(static_cast<SQLWCHAR*>(value),
                        length > 0 ? length / 2 : length);
    SQLRETURN rc;
    if (wide_internal::AnyFailed(h, &rc, value8)) return rc;
    return W::SQLSetConnectAttrInternal(
        h, attribute, value8.data(),
        static_cast<SQLINTEGER>(value8.text().size()));
  }

  static SQLRETURN SQLSetDescFieldW(SQLHDESC h, S record, S field,
                                    SQLPOINTER value, SQLINTEGER length) {
    if (!IsStringDescField(field) || value == nullptr) {
      return W::SQLSetDescFieldInternal(h, record, field, value, length);
    }
    // A positive length counts bytes of UTF-16 (one byte holds no
    // character: the empty text); only SQL_NTS reads to the terminator.
    NarrowedText value8(static_cast<SQLWCHAR*>(value),
                        length > 0 ? length / 2 : length);
    SQLRETURN rc;
    if (wide_internal::AnyFailed(h, &rc, value8)) return rc;
    return W::SQLSetDescFieldInternal(
        h, record, field, value8.data(),
        static_cast<SQLINTEGER>(value8.text().size()));
  }

  // ---- text results, buffers counted in characters

  static SQLRETURN SQLDriverConnectW(SQLHDBC h, SQLHWND window, SQLWCHAR* in,
                                     S in_length, SQLWCHAR* out,
                                     S buffer_length, S* out_length,
                                     SQLUSMALLINT completion) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    NarrowedText in8(in, in_length);
    SQLRETURN rc;
    if (wide_internal::AnyFailed(h, &rc, in8)) return rc;
    return wide_internal::WideTextResult<S>(
        h, kChars, false, false, out, buffer_length, out_length,
        [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLDriverConnectInternal(h, window, in8.data(),
                                             in8.length<S>(), b, bl, l,
                                             completion);
        });
  }

  static SQLRETURN SQLBrowseConnectW(SQLHDBC h, SQLWCHAR* in, S in_length,
                                     SQLWCHAR* out, S buffer_length,
                                     S* out_length) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    NarrowedText in8(in, in_length);
    SQLRETURN rc;
    if (wide_internal::AnyFailed(h, &rc, in8)) return rc;
    // SQL_NEED_DATA carries the browse result string.
    return wide_internal::WideTextResult<S>(
        h, kChars, false, true, out, buffer_length, out_length,
        [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLBrowseConnectInternal(h, in8.data(), in8.length<S>(), b,
                                             bl, l);
        });
  }

  static SQLRETURN SQLDescribeColW(SQLHSTMT h, SQLUSMALLINT column,
                                   SQLWCHAR* name, S buffer_length,
                                   S* name_length, S* type, SQLULEN* size,
                                   S* digits, S* nullable) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<S>(
        h, kChars, true, false, name, buffer_length, name_length,
        [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLDescribeColInternal(h, column, b, bl, l, type, size,
                                           digits, nullable);
        });
  }

  static SQLRETURN SQLGetDescRecW(SQLHDESC h, S record, SQLWCHAR* name,
                                  S buffer_length, S* name_length, S* type,
                                  S* subtype, SQLLEN* length, S* precision,
                                  S* scale, S* nullable) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<S>(
        h, kChars, true, false, name, buffer_length, name_length,
        [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLGetDescRecInternal(h, record, b, bl, l, type, subtype,
                                          length, precision, scale, nullable);
        });
  }

  static SQLRETURN SQLGetCursorNameW(SQLHSTMT h, SQLWCHAR* name,
                                     S buffer_length, S* name_length) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<S>(
        h, kChars, true, false, name, buffer_length, name_length,
        [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLGetCursorNameInternal(h, b, bl, l);
        });
  }

  // The translated text may hold zero bytes (the application's text was
  // given with its length): it is taken whole, by the worker's length, not
  // up to its first zero byte.
  static SQLRETURN SQLNativeSqlW(SQLHDBC h, SQLWCHAR* in, SQLINTEGER in_length,
                                 SQLWCHAR* out, SQLINTEGER buffer_length,
                                 SQLINTEGER* out_length) {
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    NarrowedText in8(in, in_length);
    SQLRETURN rc;
    if (wide_internal::AnyFailed(h, &rc, in8)) return rc;
    NarrowScratch scratch(0);
    SQLINTEGER reported = 0;
    rc = wide_internal::RunIntoScratch<SQLINTEGER>(
        scratch, true, &reported, [&](SQLCHAR* b, SQLINTEGER bl, SQLINTEGER* l) {
          return W::SQLNativeSqlInternal(h, in8.data(),
                                         in8.length<SQLINTEGER>(), b, bl, l);
        });
    if (!SQL_SUCCEEDED(rc)) return rc;
    const std::string text =
        scratch.bytes(static_cast<std::size_t>(std::max<SQLINTEGER>(reported, 0)));
    SQLLEN full = 0;
    rc = FinishWideText(rc, text, reported, out, buffer_length, &full, h);
    StoreLength(out_length, static_cast<std::uint64_t>(full));
    return rc;
  }

  // Reading diagnostics posts none: truncation shows only in the code. A
  // negative buffer length fails as in the narrow form, which still writes
  // the SQLSTATE, the native error and the message length.
  static SQLRETURN SQLGetDiagRecW(S handle_type, SQLHANDLE h, S record,
                                  SQLWCHAR* sql_state, SQLINTEGER* native,
                                  SQLWCHAR* message, S buffer_length,
                                  S* message_length) {
    const bool negative = buffer_length < 0;
    SQLCHAR state[6] = {0};
    SQLRETURN rc = wide_internal::WideTextResult<S>(
        nullptr, kChars, true, false, negative ? nullptr : message,
        negative ? 0 : buffer_length, message_length,
        [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLGetDiagRecInternal(handle_type, h, record, state,
                                          native, b, bl, l);
        });
    if (sql_state != nullptr) {
      WriteWideText(reinterpret_cast<const char*>(state), sql_state, 6);
    }
    if (negative && SQL_SUCCEEDED(rc)) return SQL_ERROR;
    return rc;
  }

  // ---- text results, buffers counted in bytes

  static SQLRETURN SQLGetDiagFieldW(S handle_type, SQLHANDLE h, S record,
                                    S identifier, SQLPOINTER value,
                                    S buffer_length, S* string_length) {
    if (!IsStringDiagField(identifier)) {
      return W::SQLGetDiagFieldInternal(handle_type, h, record, identifier,
                                        value, buffer_length, string_length);
    }
    if (buffer_length < 0) return SQL_ERROR;
    return wide_internal::WideTextResult<S>(
        nullptr, kBytes, true, false, static_cast<SQLWCHAR*>(value),
        buffer_length, string_length, [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLGetDiagFieldInternal(handle_type, h, record, identifier,
                                            b, bl, l);
        });
  }

  static SQLRETURN SQLColAttributeW(SQLHSTMT h, SQLUSMALLINT column,
                                    SQLUSMALLINT field, SQLPOINTER value,
                                    S buffer_length, S* string_length,
                                    SQLLEN* numeric) {
    if (!IsStringDescField(static_cast<SQLSMALLINT>(field))) {
      return W::SQLColAttributeInternal(h, column, field, value, buffer_length,
                                        string_length, numeric);
    }
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<S>(
        h, kBytes, true, false, static_cast<SQLWCHAR*>(value), buffer_length,
        string_length, [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLColAttributeInternal(h, column, field, b, bl, l,
                                            numeric);
        });
  }

  static SQLRETURN SQLColAttributesW(SQLHSTMT h, SQLUSMALLINT column,
                                     SQLUSMALLINT field, SQLPOINTER value,
                                     S buffer_length, S* string_length,
                                     SQLLEN* numeric) {
    if (!IsOdbc2TextColumnField(field)) {
      return W::SQLColAttributesInternal(h, column, field, value,
                                         buffer_length, string_length,
                                         numeric);
    }
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<S>(
        h, kBytes, true, false, static_cast<SQLWCHAR*>(value), buffer_length,
        string_length, [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLColAttributesInternal(h, column, field, b, bl, l,
                                             numeric);
        });
  }

  static SQLRETURN SQLGetConnectAttrW(SQLHDBC h, SQLINTEGER attribute,
                                      SQLPOINTER value,
                                      SQLINTEGER buffer_length,
                                      SQLINTEGER* string_length) {
    if (!IsTextConnectionAttribute(attribute)) {
      return W::SQLGetConnectAttrInternal(h, attribute, value, buffer_length,
                                          string_length);
    }
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<SQLINTEGER>(
        h, kBytes, true, false, static_cast<SQLWCHAR*>(value), buffer_length,
        string_length, [&](SQLCHAR* b, SQLINTEGER bl, SQLINTEGER* l) {
          return W::SQLGetConnectAttrInternal(h, attribute, b, bl, l);
        });
  }

  static SQLRETURN SQLGetDescFieldW(SQLHDESC h, S record, S field,
                                    SQLPOINTER value, SQLINTEGER buffer_length,
                                    SQLINTEGER* string_length) {
    if (!IsStringDescField(field)) {
      return W::SQLGetDescFieldInternal(h, record, field, value, buffer_length,
                                        string_length);
    }
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<SQLINTEGER>(
        h, kBytes, true, false, static_cast<SQLWCHAR*>(value), buffer_length,
        string_length, [&](SQLCHAR* b, SQLINTEGER bl, SQLINTEGER* l) {
          return W::SQLGetDescFieldInternal(h, record, field, b, bl, l);
        });
  }

  static SQLRETURN SQLGetInfoW(SQLHDBC h, SQLUSMALLINT info_type,
                               SQLPOINTER value, S buffer_length,
                               S* string_length) {
    if (!IsStringInfoType(info_type)) {
      return W::SQLGetInfoInternal(h, info_type, value, buffer_length,
                                   string_length);
    }
    if (h == nullptr) return SQL_INVALID_HANDLE;
    if (buffer_length < 0) {
      return ReportFrameFailure(h, odbc_internal::MakeInvalidLengthRecord());
    }
    return wide_internal::WideTextResult<S>(
        h, kBytes, true, false, static_cast<SQLWCHAR*>(value), buffer_length,
        string_length, [&](SQLCHAR* b, S bl, S* l) {
          return W::SQLGetInfoInternal(h, info_type, b, bl, l);
        });
  }
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_WIDE_FORMS_H_
