/*
 * Builds query requests and fills in their parameters; nothing is sent from here.
 * ConstructPostQueryRequest derives a request from the connection's settings and session.
 * ConstructPositionalQueryParams fills a vector the caller has already sized, reading one
 * parameter set from bound buffers or from data supplied at execution, and may ask to be called
 * again once that data is there. The remaining functions make string parameters and a request with
 * named ones, without using a connection.
 */
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/parameter_service_type.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

constexpr char kMissingRecord[] =
    "Expected descriptor record does not exist during query execution.";

// `pointer` moved by `bytes`; a null pointer stays null.
template <typename T>
T* Advance(T* pointer, SQLLEN bytes) {
  // The move goes through char because strides and bind offsets count bytes, not elements of T.
  // Keeping null as null lets callers still recognize an unbound pointer after a non-zero offset.
  if (pointer == nullptr) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(pointer) + bytes);
}

std::chrono::milliseconds TimeoutOf(SQLULEN seconds) {
  constexpr auto kMax =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto value = static_cast<std::uint64_t>(seconds);
  // The limit is checked before multiplying, so the product cannot overflow: 30 seconds give 30000
  // ms, and anything above 9223372036854775 seconds gives the largest count instead of wrapping to
  // a negative one.
  if (value > kMax / 1000) return std::chrono::milliseconds(kMax);
  return std::chrono::milliseconds(static_cast<std::int64_t>(value * 1000));
}

// The type the parameter is sent as (see ServiceParameterType); a type
// the rule keeps stays whole, with its element and field types.
void AssignServiceType(const DescriptorRecord& ipd,
                       tw::QueryParameterType& type) {
  std::string sent = ServiceParameterType(type.type, ipd);
  if (sent == type.type) return;
  // Starts from an empty type, so that element and field types of the old one do not survive under
  // the new name.
  type = tw::QueryParameterType();
  type.type = std::move(sent);
}

// The SQL type a value is converted for. Binary data declared as text but
// sent where the service takes BYTES travels as BYTES do (Base64).
SQLSMALLINT ConversionSqlType(SQLSMALLINT declared, SQLSMALLINT c_type,
                              const std::string& service_type) {
  // All three conditions are needed. A SQL_C_BINARY buffer declared SQL_VARCHAR is converted as
  // SQL_VARBINARY for a BYTES parameter, but stays SQL_VARCHAR for a STRING one.
  if (c_type == SQL_C_BINARY && service_type == "BYTES" &&
      IsCharacterSqlType(declared)) {
    return SQL_VARBINARY;
  }
  return declared;
}

}  // namespace

tw::PostQueryRequest ConstructPostQueryRequest(
    const ConnectionHandle& connection, const std::string& query,
    SQLULEN timeout_seconds, const std::string& location) {
  const DsnConfiguration& settings = connection.dsn_configuration;
  tw::QueryRequest request;
  // Only a starting value: a private endpoint name replaces it below, and a request that creates a
  // session uses SessionLocation in place of either.
  request.location = location;
  request.query = query;
  request.timeout = TimeoutOf(timeout_seconds);
  request.dry_run = false;
  request.use_legacy_sql = settings.UseLegacySql;
  request.use_query_cache = settings.UseQueryCache;
  // A limit of zero or less is not copied, which leaves the request's default.
  if (settings.MaximumBytesBilled > 0) {
    request.maximum_bytes_billed = settings.MaximumBytesBilled;
  }
  if (settings.JobCreationMode) {
    request.job_creation_mode = tw::JobCreationMode::JobCreationRequired();
  }
  if (!settings.DefaultDataset.empty()) {
    request.default_dataset.project_id = connection.QueryProject();
    request.default_dataset.dataset_id = settings.DefaultDataset;
  }
  std::string endpoint =
      ExtractPrivateEndpointName(settings.PrivateEndpointLinkUris);
  if (!endpoint.empty()) request.location = std::move(endpoint);
  for (const auto& property : settings.QueryProperties) {
    request.connection_properties.push_back(
        tw::ConnectionProperty{property.first, property.second});
  }
  // An existing session is continued by its id; a new one is requested only while there is none.
  // The first query on a connection with sessions enabled creates it, and once
  // PostQueryWithoutResults has adopted the answer's id, later queries join it.
  if (const std::string session = connection.session.id(); !session.empty()) {
    request.connection_properties.push_back(
        tw::ConnectionProperty{"session_id", session});
  } else if (settings.EnableSession) {
    request.create_session = true;
    request.location = settings.SessionLocation;
  }
  tw::PostQueryRequest post;
  post.project_id = connection.QueryProject();
  post.query_request = std::move(request);
  return post;
}

StatusRecord ConstructPositionalQueryParams(
    const DescriptorHandle& apd, const DescriptorHandle& ipd,
    std::vector<tw::QueryParameter>& parameters, bool from_param_data,
    SQLULEN set_index, const CollectedValues* collected) {
  // Read afresh at each call, so the application can shift its bindings between executions by
  // changing this one value. It is added to the data, indicator and length addresses alike.
  const SQLLEN offset =
      apd.header.bind_offset_ptr == nullptr ? 0 : *apd.header.bind_offset_ptr;
  const bool row_wise = apd.header.bind_type != SQL_BIND_BY_COLUMN;
  const auto row = static_cast<SQLLEN>(set_index);
  for (std::size_t i = 1; i <= parameters.size(); ++i) {
    // Descriptor records count from 1 and the vector from 0. The vector's size decides how many
    // records are expected.
    tw::QueryParameter& parameter = parameters[i - 1];
    const auto number = static_cast<SQLSMALLINT>(i);
    // Record numbers are 16-bit signed, so the range test comes first and the narrowed number is
    // not used beyond 32767.
    if (i > 0x7FFF || !apd.HasRecord(number)) {
      TW_LOG(ERROR) << "ConstructPositionalQueryParams:: APD record missing "
                       "for parameter "
                    << i;
      return StatusRecord("07002", kMissingRecord);
    }
    const DescriptorRecord& record = apd.RecordOrDefault(number);
    // The type is settled before the null check, so a null is sent with its proper type too. A
    // missing IPD record becomes an error only further down, when there is a value to convert.
    if (ipd.HasRecord(number)) {
      AssignServiceType(ipd.RecordOrDefault(number), parameter.parameter_type);
    }
    // Row-wise, both strides are the size of the application's row structure: with 24 bytes, set 2
    // and offset 8, each address moves by 2 * 24 + 8 = 56. Column-wise, data moves by element size
    // and indicators by the size of SQLLEN, so a 4-byte integer in set 2 lies 8 bytes on, before
    // the offset.
    const SQLLEN element_stride =
        row_wise
            ? static_cast<SQLLEN>(apd.header.bind_type)
            : GetCTypeOctetLength(record.concise_type, record.octet_length);
    const SQLLEN indicator_stride =
        row_wise ? static_cast<SQLLEN>(apd.header.bind_type)
                 : static_cast<SQLLEN>(sizeof(SQLLEN));
    SQLLEN* indicator =
        Advance(record.indicator_ptr, row * indicator_stride + offset);
    SQLLEN* octet_length =
        Advance(record.octet_length_ptr, row * indicator_stride + offset);
    void* data = Advance(static_cast<char*>(record.data_ptr),
                         row * element_stride + offset);

    if (indicator != nullptr && *indicator == SQL_NULL_DATA) {
      parameter.parameter_value.value.clear();
      parameter.parameter_value.is_null = true;
      continue;
    }
    ApplicationBuffer source;
    source.c_type = record.concise_type;
    // Holds the collected length while the converter reads it.
    SQLLEN collected_length = 0;
    // Gives a value of zero bytes a valid address, since an empty container may have no storage to
    // point to.
    static char empty_value[1] = {0};
    if (indicator != nullptr && IsDataAtExecutionIndicator(*indicator)) {
      // Tells the caller to collect the data and call again with from_param_data set. Parameters
      // before this one are already filled in by then; the repeated call simply writes them again.
      if (!from_param_data) {
        TW_LOG(INFO) << "ConstructPositionalQueryParams:: Parameter " << i
                     << " requires data-at-execution.";
        return StatusRecord(
            odbc_internal::kSqlNeedDataState,
            "The bound param is set for SQL_DATA_AT_EXEC/SQL_LEN_DATA_AT_EXEC");
      }
      static const CollectedValue kNothingPut;
      // With collected given, the value is looked up by parameter set and number, and a missing
      // entry falls back to an empty CollectedValue. Without it, the value comes from the APD
      // record's own buffer.
      const CollectedValue* put = &kNothingPut;
      if (collected != nullptr) {
        auto found = collected->find({set_index, number});
        if (found != collected->end()) put = &found->second;
      }
      const bool is_null =
          collected != nullptr ? put->is_null : record.put_data_is_null;
      if (is_null) {
        parameter.parameter_value.value.clear();
        parameter.parameter_value.is_null = true;
        continue;
      }
      const auto& bytes =
          collected != nullptr ? put->bytes : record.put_data_buffer;
      collected_length = static_cast<SQLLEN>(bytes.size());
      // A fixed-size value must have arrived whole: the converter reads
      // its full size.
      const SQLLEN fixed = GetCTypeOctetLength(record.concise_type, 0);
      // With a 4-byte integer type, 2 collected bytes are refused here, as the converter would
      // read past them. Types for which the fixed length is 0 may have any length.
      if (fixed > 0 && collected_length < fixed) {
        TW_LOG(ERROR) << "ConstructPositionalQueryParams:: Parameter " << i
                      << " received " << collected_length << " of " << fixed
                      << " bytes.";
        return StatusRecord("HY000", "Data-at-execution value is incomplete");
      }
      source.target = bytes.empty() ? static_cast<void*>(empty_value)
                                    : const_cast<std::uint8_t*>(bytes.data());
      source.buffer_length = collected_length;
      // The application's own indicator holds the data-at-execution marker and not a length, so
      // the converter is pointed at the local count instead.
      source.length_indicator = &collected_length;
    } else {
      // Nulls and data-at-execution values have been dealt with by now, so a null data pointer is
      // an error only for a value that must be read from it.
      if (data == nullptr) {
        TW_LOG(ERROR) << "ConstructPositionalQueryParams:: Bound parameter "
                         "buffer was null for parameter "
                      << i;
        return StatusRecord(odbc_internal::SqlStateHY009(),
                            "The bound param buffer was null");
      }
      source.target = data;
      source.buffer_length = record.octet_length;
      source.length_indicator = octet_length;
    }
    if (!ipd.HasRecord(number)) {
      TW_LOG(ERROR) << "ConstructPositionalQueryParams:: IPD record missing "
                       "for parameter "
                    << i;
      return StatusRecord("07002", kMissingRecord);
    }
    ParameterText text = ConvertFromBuffer(
        source, ConversionSqlType(ipd.RecordOrDefault(number).concise_type,
                                  record.concise_type,
                                  parameter.parameter_type.type));
    if (!text.ok()) {
      StatusRecord failure = text.record_or_success();
      TW_LOG(ERROR) << "ConstructPositionalQueryParams::ConvertFromBuffer:: "
                    << failure.message;
      return failure;
    }
    std::string value = std::move(*text);
    // Tests the type as AssignServiceType left it. The text is changed in place and stored only if
    // that succeeds.
    if (parameter.parameter_type.type == "INT64") {
      StatusRecord rewritten = DoubleStrToInt(&value);
      if (!rewritten.IsEmpty()) return rewritten;
    }
    parameter.parameter_value.value = std::move(value);
    // Set explicitly because the vector may be filled again for another set in which this
    // parameter was null.
    parameter.parameter_value.is_null = false;
  }
  return odbc_internal::MakeSuccessStatusRecord();
}

StatusRecordOr<tw::PostQueryRequest> ConstructNamedParametersPostQueryRequest(
    const std::string& catalog, const std::string& dataset,
    const std::string& query,
    const std::vector<tw::QueryParameter>& parameters) {
  const auto refuse = [](const char* what) {
    TW_LOG(ERROR) << "ConstructNamedParametersPostQueryRequest:: Cannot "
                     "construct request: "
                  << what << " is required.";
    return StatusRecord(
        odbc_internal::SqlStateHY090(),
        std::string("Cannot construct named parameter query request: ") + what +
            " is required");
  };
  // The first missing item is the one reported: with catalog and query both empty, the message
  // ends in "catalog name is required".
  if (catalog.empty()) return refuse("catalog name");
  if (dataset.empty()) return refuse("dataset name");
  if (query.empty()) return refuse("parameterized query");
  tw::PostQueryRequest post;
  // The catalog serves twice, as the project of the request and as the project of its default
  // dataset.
  post.project_id = catalog;
  post.query_request.query = query;
  post.query_request.parameter_mode = "NAMED";
  post.query_request.query_parameters = parameters;
  post.query_request.default_dataset.project_id = catalog;
  post.query_request.default_dataset.dataset_id = dataset;
  post.query_request.dry_run = false;
  post.query_request.use_legacy_sql = false;
  return post;
}

StatusRecordOr<tw::QueryParameter> ConstructStringQueryParameter(
    const std::string& name, const std::string& value) {
  // Only the name is checked; an empty value is accepted and sent as an empty string.
  if (name.empty()) {
    TW_LOG(ERROR)
        << "ConstructStringQueryParameter:: Invalid (empty) parameter name.";
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Invalid parameter name");
  }
  tw::QueryParameter parameter;
  parameter.name = name;
  parameter.parameter_type.type = "STRING";
  parameter.parameter_value.value = value;
  return parameter;
}

StatusRecordOr<std::vector<tw::QueryParameter>> ConstructStringQueryParameters(
    const std::map<std::string, std::string>& values) {
  std::vector<tw::QueryParameter> parameters;
  // The map yields its entries sorted by name, so the parameters come out in that order. An empty
  // name sorts first and fails the call before any parameter is added.
  for (const auto& entry : values) {
    auto parameter = ConstructStringQueryParameter(entry.first, entry.second);
    if (!parameter.ok()) {
      StatusRecord failure = parameter.record_or_success();
      TW_LOG(ERROR) << "ConstructStringQueryParameters::"
                       "ConstructStringQueryParameter:: "
                    << failure.message;
      return failure;
    }
    parameters.push_back(std::move(*parameter));
  }
  return parameters;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
