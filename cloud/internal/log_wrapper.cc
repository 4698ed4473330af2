/*
 * Renders calls, results and protobuf messages as log text with credential values replaced, and
 * writes the resulting lines. DebugString is the centre: it copies the message, MaskMessage walks
 * the copy by reflection, and a text-format printer with two custom message printers turns the
 * copy into text. MaskMessage and MaskAny call each other and pass on one depth count that bounds
 * the recursion. FormatStatusWithDetails picks an error detail by status code and sends it through
 * DebugString, so details are masked like any other message. Masking has to come before printing,
 * because the printer expands packed messages into readable text.
 */
#include "cloud/internal/log_wrapper.h"

#include "korvel/rpc/error_details.pb.h"
#include "korvel/rpc/status.pb.h"

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/string_view.h"
#include "absl/time/time.h"
#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/reflection.h>
#include <google/protobuf/timestamp.pb.h>

#include <memory>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::google::protobuf::Descriptor;
using ::google::protobuf::FieldDescriptor;
using ::google::protobuf::Message;
using ::google::protobuf::Reflection;

// Reads the seconds and nanos fields of a Duration or Timestamp.
absl::Duration ReadSecondsAndNanos(Message const& message) {
  auto const* descriptor = message.GetDescriptor();
  auto const* reflection = message.GetReflection();
  auto const* seconds = descriptor->FindFieldByName("seconds");
  auto const* nanos = descriptor->FindFieldByName("nanos");
  // Fields are looked up by name and type, so no cast to a generated class is needed; a field that
  // is absent or of another type counts as 0.
  std::int64_t s = 0;
  std::int32_t n = 0;
  if (seconds != nullptr && seconds->cpp_type() == FieldDescriptor::CPPTYPE_INT64) {
    s = reflection->GetInt64(message, seconds);
  }
  if (nanos != nullptr && nanos->cpp_type() == FieldDescriptor::CPPTYPE_INT32) {
    n = reflection->GetInt32(message, nanos);
  }
  // The nanos are added with their sign: 1 s and -500000000 ns give half a second.
  return absl::Seconds(s) + absl::Nanoseconds(n);
}

// Writes what goes between the braces the printer puts around a sub-message. The trailing blank or
// line break separates the text from the closing brace, as in `timeout { "1m30s" }`.
void PrintQuoted(std::string const& text, bool single_line_mode,
                 google::protobuf::TextFormat::BaseTextGenerator* generator) {
  generator->PrintString("\"" + text + "\"");
  generator->PrintString(single_line_mode ? " " : "\n");
}

bool IsMaskable(FieldDescriptor const* field) {
  // CPPTYPE_STRING covers both string and bytes fields. Numbers and sub-messages are not maskable,
  // even under a credential name.
  return field->cpp_type() == FieldDescriptor::CPPTYPE_STRING;
}

void MaskMessage(Message& message, int depth);

// A map entry keyed by a credential name ("authorization", ...) has its
// text value masked: the key names what the value is.
void MaskMapEntry(Message& entry) {
  auto const* descriptor = entry.GetDescriptor();
  auto const* reflection = entry.GetReflection();
  auto const* key = descriptor->map_key();
  auto const* value = descriptor->map_value();
  if (key == nullptr || value == nullptr || !IsMaskable(key) ||
      !IsMaskable(value)) {
    return;
  }
  // Only the value is replaced, so the log still shows which key was present.
  if (IsSensitiveFieldName(reflection->GetString(entry, key))) {
    reflection->SetString(&entry, value, kCensoredValue);
  }
}

// Masks the credentials inside a packed message; contents of an unknown
// type are masked whole.
void MaskAny(Message& any, int depth) {
  auto const* descriptor = any.GetDescriptor();
  auto const* reflection = any.GetReflection();
  auto const* type_url = descriptor->FindFieldByName("type_url");
  auto const* value = descriptor->FindFieldByName("value");
  if (type_url == nullptr || value == nullptr) return;
  auto url = reflection->GetString(any, type_url);
  auto pos = url.rfind('/');
  // The type name is what follows the last slash, so "host/korvel.rpc.DebugInfo" gives
  // "korvel.rpc.DebugInfo"; a URL without a slash is used whole.
  auto type_name = pos == std::string::npos ? url : url.substr(pos + 1);
  auto const* packed_type =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
          type_name);
  // The generated pool knows only message types linked into this program. For others there is no
  // prototype, `packed` stays null and the value is masked whole below.
  auto const* prototype =
      packed_type == nullptr
          ? nullptr
          : google::protobuf::MessageFactory::generated_factory()->GetPrototype(
                packed_type);
  std::unique_ptr<Message> packed(prototype == nullptr ? nullptr
                                                       : prototype->New());
  if (!packed || !packed->ParseFromString(reflection->GetString(any, value))) {
    // Contents that cannot be inspected could hold secrets: never print them.
    reflection->SetString(&any, value, kCensoredValue);
    return;
  }
  // The packed message is decoded, masked and encoded again, because the printer later expands the
  // value from these bytes. The depth goes on from the caller's count instead of restarting at 0.
  MaskMessage(*packed, depth + 1);
  reflection->SetString(&any, value, packed->SerializeAsString());
}

// Replaces the values of credential fields, recursing into sub-messages
// (map entries and `Any` values included).
void MaskMessage(Message& message, int depth) {
  // Packed messages can nest without bound; drop what lies deeper than any
  // real message goes, so that neither masking nor printing can exhaust the
  // stack and nothing unmasked is printed.
  constexpr int kMaxDepth = 64;
  // The count grows by one per sub-message and again per unpacked `Any`, so a chain of messages
  // each packed in the next uses two levels a layer. Parsing does not bound such a chain, since
  // each layer is just bytes to the one around it. Depth 64 is still walked; 65 is cleared.
  if (depth > kMaxDepth) {
    message.Clear();
    return;
  }
  auto const* descriptor = message.GetDescriptor();
  auto const* reflection = message.GetReflection();
  if (descriptor->full_name() == "google.protobuf.Any") {
    MaskAny(message, depth);
    return;
  }
  std::vector<FieldDescriptor const*> fields;
  // ListFields returns the fields that are set, so masking never makes an unset credential field
  // appear in the output.
  reflection->ListFields(message, &fields);
  for (auto const* field : fields) {
    if (IsMaskable(field) && IsSensitiveFieldName(field->name())) {
      if (field->is_repeated()) {
        for (int i = 0; i != reflection->FieldSize(message, field); ++i) {
          reflection->SetRepeatedString(&message, field, i, kCensoredValue);
        }
      } else {
        reflection->SetString(&message, field, kCensoredValue);
      }
      continue;
    }
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (field->is_repeated()) {
      for (int i = 0; i != reflection->FieldSize(message, field); ++i) {
        auto& element = *reflection->MutableRepeatedMessage(&message, field, i);
        // The entry is masked by its key first, then walked as an ordinary message, which reaches
        // credentials inside map values that are messages themselves.
        if (field->is_map()) MaskMapEntry(element);
        MaskMessage(element, depth + 1);
      }
    } else {
      MaskMessage(*reflection->MutableMessage(&message, field), depth + 1);
    }
  }
}

template <typename Detail>
std::string DetailText(korvel::rpc::Status const& proto,
                       TracingOptions const& options) {
  for (auto const& any : proto.details()) {
    Detail detail;
    // UnpackTo fails for a detail of another type or with malformed bytes; the search then moves
    // on to the next one.
    if (!any.UnpackTo(&detail)) continue;
    auto text = DebugString(detail, options);
    if (!text.empty()) return text;
  }
  return {};
}

std::string DetailTextForCode(StatusCode code, korvel::rpc::Status const& proto,
                              TracingOptions const& options) {
  switch (code) {
    case StatusCode::kUnknown:
    case StatusCode::kDeadlineExceeded:
    case StatusCode::kInternal:
    case StatusCode::kUnavailable:
    case StatusCode::kDataLoss:
      return DetailText<korvel::rpc::DebugInfo>(proto, options);
    case StatusCode::kInvalidArgument:
    case StatusCode::kOutOfRange:
      return DetailText<korvel::rpc::BadRequest>(proto, options);
    case StatusCode::kNotFound:
    case StatusCode::kAlreadyExists:
      return DetailText<korvel::rpc::ResourceInfo>(proto, options);
    case StatusCode::kResourceExhausted:
      return DetailText<korvel::rpc::QuotaFailure>(proto, options);
    case StatusCode::kFailedPrecondition:
      return DetailText<korvel::rpc::PreconditionFailure>(proto, options);
    default:
      // Empty means that the code has no preferred detail; the caller then leaves out the " + "
      // part.
      return {};
  }
}

}  // namespace

void DurationMessagePrinter::Print(
    Message const& message, bool single_line_mode,
    google::protobuf::TextFormat::BaseTextGenerator* generator) const {
  PrintQuoted(absl::FormatDuration(ReadSecondsAndNanos(message)),
              single_line_mode, generator);
}

void TimestampMessagePrinter::Print(
    Message const& message, bool single_line_mode,
    google::protobuf::TextFormat::BaseTextGenerator* generator) const {
  auto const instant = absl::UnixEpoch() + ReadSecondsAndNanos(message);
  // %E4Y pads the year to four digits, and %E*S prints as many fractional digits as needed: half a
  // second after the epoch gives "1970-01-01T00:00:00.5Z".
  PrintQuoted(absl::FormatTime("%E4Y-%m-%dT%H:%M:%E*SZ", instant,
                               absl::UTCTimeZone()),
              single_line_mode, generator);
}

bool IsSensitiveFieldName(std::string const& name) {
  // Client secrets and private keys are credential names already.
  if (IsCredentialName(name)) return true;
  auto const lower = absl::AsciiStrToLower(name);
  // Bare tokens must match the whole name, so paging cursors such as "next_page_token" stay
  // readable. The suffixes are compared in lower case with and without underscore, so
  // "signed_blob" and "signedBlob" both match.
  return lower == "token" || lower == "tokens" ||
         absl::EndsWith(lower, "signed_blob") ||
         absl::EndsWith(lower, "signed_jwt") ||
         absl::EndsWith(lower, "signedblob") ||
         absl::EndsWith(lower, "signedjwt");
}

std::string RemoveDebugStringMarker(std::string text) {
  static constexpr absl::string_view kMarkerPrefix = "goo.gle/";
  // The prefix has 8 characters, so a text of 7 or fewer cannot contain it.
  if (text.size() <= kMarkerPrefix.size() - 1) return text;
  auto const at = text.find(kMarkerPrefix.data(), 0, kMarkerPrefix.size());
  if (at == std::string::npos) return text;
  auto const line_break = text.find('\n', at);
  // The line break is tried before blanks, so the indent of the first field after it survives. On
  // a single line the blanks go too: in "goo.gle/abc   name" the blank is at 11 and the result
  // starts at 14.
  if (line_break != std::string::npos) return text.substr(line_break + 1);
  auto const blank = text.find_first_of(" \t", at);
  if (blank == std::string::npos) return text;
  auto const rest = text.find_first_not_of(" \t", blank);
  if (rest == std::string::npos) return {};
  return text.substr(rest);
}

std::string DebugString(Message const& m, TracingOptions const& options) {
  // Masking works on a copy of the same dynamic type, which leaves the caller's message as it was
  // at the price of a full copy per call.
  std::unique_ptr<Message> masked(m.New());
  masked->CopyFrom(m);
  MaskMessage(*masked, 0);

  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(options.single_line_mode());
  if (!options.single_line_mode()) printer.SetInitialIndentLevel(1);
  printer.SetUseShortRepeatedPrimitives(options.use_short_repeated_primitives());
  printer.SetTruncateStringFieldLongerThan(
      options.truncate_string_field_longer_than());
  printer.SetExpandAny(true);
  // The printer takes ownership of a message printer it registers, so these objects are not
  // deleted here.
  printer.RegisterMessagePrinter(
      google::protobuf::Duration::descriptor(), new DurationMessagePrinter);
  printer.RegisterMessagePrinter(
      google::protobuf::Timestamp::descriptor(), new TimestampMessagePrinter);
  std::string text;
  printer.PrintToString(*masked, &text);
  // The marker goes before the type name is put in front, since the removal keeps only what
  // follows the marker.
  text = RemoveDebugStringMarker(std::move(text));
  return m.GetDescriptor()->full_name() + " {" +
         (options.single_line_mode() ? " " : "\n") + text + "}";
}

std::string FormatStatusWithDetails(Status const& status,
                                    TracingOptions const& options) {
  auto text = StatusToString(status);
  auto payload = GetPayload(status, kStatusPayloadGrpcProto);
  // Each failure on the way to a detail falls back to the plain status text, so a missing or
  // malformed payload costs the detail but not the log line.
  if (!payload) return text;
  korvel::rpc::Status proto;
  if (!proto.ParseFromString(*payload)) return text;
  auto detail = DetailTextForCode(status.code(), proto, options);
  if (detail.empty()) return text;
  return text + " + " + detail;
}

std::string StreamingReadRpcMetadata(RpcMetadata const& metadata) {
  auto join = [](std::multimap<std::string, std::string> const& entries) {
    std::string out;
    for (auto const& kv : entries) {
      // An entry adds at least its braces and colon, so `out` is empty only before the first one.
      // The multimap yields entries sorted by key and keeps duplicate keys.
      if (!out.empty()) out += ", ";
      out += "{" + kv.first + ": " + kv.second + "}";
    }
    return out;
  };
  return "headers={" + join(metadata.headers) + "}, trailers={" +
         join(metadata.trailers) + "}";
}

void StreamingReadRpcReportUnhandledError(Status const& status,
                                          char const* type_name) {
  if (status.ok() || status.code() == StatusCode::kCancelled) return;
  KV_LOG(WARNING) << "unhandled error for StreamingReadRpcImpl< "
                  << (type_name == nullptr ? "" : type_name)
                  << " > - status=" << status;
}

// The message arrives already rendered; LogWrapper checks that DEBUG is enabled before it pays for
// that rendering.
void LogRequest(std::string const& where, std::string const& args,
                std::string const& message) {
  KV_LOG(DEBUG) << where << '(' << args << ')' << " << " << message;
}

// The status is taken by value and handed back, so a caller can log and return in one expression.
// The StatusOr overload also sends its failures through here.
Status LogResponse(Status response, std::string const& where,
                   std::string const& args, TracingOptions const& options) {
  KV_LOG(DEBUG) << where << '(' << args << ')' << " >> status="
                << FormatStatusWithDetails(response, options);
  return response;
}

void LogResponseFuture(std::future_status status, std::string const& where,
                       std::string const& args, TracingOptions const&) {
  KV_LOG(DEBUG) << where << '(' << args << ')'
                << " >> future_status=" << FutureStatusName(status);
}

void LogResponsePtr(bool not_null, std::string const& where,
                    std::string const& args, TracingOptions const&) {
  KV_LOG(DEBUG) << where << '(' << args << ')' << " >> "
                << (not_null ? "not " : "") << "null";
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
