// Reads arbitrary bytes with the query payload reader (simdjson's where it
// reads the text, from a copy and in place), with the one-pass SAX reader
// and with the document reader, and aborts when one of the first disagrees
// with the document reader: on whether the text is a document, on the other
// members, or on the rows (or their error). The input is also tried as the
// element of a "rows" array.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_simd_reader.h"

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

namespace {

template <typename Read>
std::string Outcome(Read read) {
  try {
    std::string out;
    auto const rows = read();
    for (std::size_t r = 0; r != rows.size(); ++r) {
      out += "[";
      for (std::size_t c = 0; c != rows.width(r); ++c) {
        auto const cell = rows.cell(r, c);
        out += cell.is_null ? std::string("N") : "S" + std::string(cell.bytes);
        out += '\0';
      }
      out += "]";
    }
    return out;
  } catch (nlohmann::json::exception const& e) {
    return std::string("error: ") + e.what();
  }
}

void CompareWith(nlohmann::json document, tw::QueryPayload payload) {
  if (payload.rows_too_large) std::abort();
  if (payload.document.is_discarded() != document.is_discarded()) std::abort();
  if (document.is_discarded()) return;
  auto expected = Outcome([&] { return tw::ReadRowsFromDocument(document); });
  auto actual = Outcome([&] { return tw::TakeRows(payload); });
  if (actual != expected) std::abort();
  if (document.is_object()) document.erase("rows");
  if (payload.document.is_object()) payload.document.erase("rows");
  if (payload.document != document) std::abort();
}

// The payload reader (simdjson where it can) and the SAX reader alone.
void Compare(std::string const& text) {
  auto const document = tw::ParseJsonDepthCapped(text);
  CompareWith(document, tw::ReadQueryPayload(text));
  std::string roomy = text;
  roomy.reserve(text.size() + tw::SimdReaderPadding());
  CompareWith(document,
              tw::ReadQueryPayload(roomy, roomy.capacity() - roomy.size()));
  CompareWith(document, tw::ReadQueryPayloadSax(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  Compare(text);
  Compare(R"({"kind": "k", "rows": [)" + text + "]}");
  Compare(R"({"rows": [{"f": [)" + text + "]}]}");
  return 0;
}
