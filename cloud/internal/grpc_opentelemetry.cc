/*
 * Carries trace data both ways around a gRPC client call. Before the call, InjectTraceContext
 * hands a GrpcClientCarrier to the propagator, and its writes become request metadata; this has to
 * happen before the RPC starts, or the headers are not sent. After the call, EndGrpcSpan reads the
 * metadata back and AddAttribute maps each pair to a span attribute. Nothing is kept between
 * calls: the functions work on the context and span they are given.
 */
#include "cloud/internal/grpc_opentelemetry.h"

#include "cloud/log.h"

#include "absl/strings/match.h"

#include <grpcpp/grpcpp.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

constexpr char kResponseMetadataPrefix[] = "rpc.grpc.response.metadata.";

// Writes each byte as four characters, hence the reserve: the bytes 00 FF become \x00\xFF.
std::string HexEscape(std::string const& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 4);
  // The unsigned type matters: as a signed char, 0xFF would be negative and index before the start
  // of kHex.
  for (unsigned char c : value) {
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
  }
  return out;
}

void SetStringAttribute(opentelemetry::trace::Span& span,
                        std::string const& key, std::string const& value) {
  span.SetAttribute(opentelemetry::nostd::string_view(key),
                    opentelemetry::nostd::string_view(value));
}

void AddAttribute(opentelemetry::trace::Span& span, std::string const& key,
                  std::string const& value) {
  if (key == ":grpc-context-peer") {
    SetStringAttribute(span, "grpc.peer", value);
  } else if (key == ":grpc-context-compression-algorithm") {
    SetStringAttribute(span, "grpc.compression_algorithm", value);
  } else if (absl::EndsWith(key, "-bin")) {
    // By gRPC convention a "-bin" key holds arbitrary bytes, which may not be valid text for a
    // string attribute.
    SetStringAttribute(span, kResponseMetadataPrefix + key, HexEscape(value));
  } else {
    SetStringAttribute(span, kResponseMetadataPrefix + key, value);
  }
}

}  // namespace

opentelemetry::nostd::string_view GrpcClientCarrier::Get(
    opentelemetry::nostd::string_view) const noexcept {
  // The method is noexcept, so an exception escaping from the logging would terminate the process.
  try {
    KV_LOG(FATAL) << "Get should never be called";
  } catch (...) {
  }
  return {};
}

void GrpcClientCarrier::Set(opentelemetry::nostd::string_view key,
                            opentelemetry::nostd::string_view value) noexcept {
  try {
    // A string_view need not end in a zero byte, so the lengths are passed explicitly.
    context_.AddMetadata(std::string(key.data(), key.size()),
                         std::string(value.data(), value.size()));
  } catch (...) {
    // Losing a trace header is better than ending the host process.
  }
}

opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> MakeGrpcSpan(
    opentelemetry::nostd::string_view service,
    opentelemetry::nostd::string_view method) {
  auto const name = std::string(service.data(), service.size()) + "/" +
                    std::string(method.data(), method.size());
  // Kept in a local because the attribute list holds only a view of it until the span is made.
  auto const version = grpc::Version();
  return MakeSpan(name,
                  {{"rpc.system", "grpc"},
                   {"rpc.service", service},
                   {"rpc.method", method},
                   {"network.transport", "tcp"},
                   {"grpc.version", opentelemetry::nostd::string_view(version)}},
                  ClientSpanOptions());
}

void InjectTraceContext(
    grpc::ClientContext& context,
    opentelemetry::context::propagation::TextMapPropagator& propagator) {
  GrpcClientCarrier carrier(context);
  propagator.Inject(carrier, opentelemetry::context::RuntimeContext::GetCurrent());
}

void EndGrpcSpan(grpc::ClientContext const& context,
                 opentelemetry::trace::Span& span, bool is_client_origin) {
  auto metadata = GetRequestMetadataFromContext(context, is_client_origin);
  for (auto const& kv : metadata.headers) AddAttribute(span, kv.first, kv.second);
  // Trailers come second, so for a key present in both, the trailer's value replaces the header's.
  for (auto const& kv : metadata.trailers) {
    AddAttribute(span, kv.first, kv.second);
  }
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
