#include "cloud/tarnwell/v2/minimal/internal/query_rows_simd_reader.h"
#include "cloud/tarnwell/v2/minimal/internal/results_parse_gate.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

namespace dom = ::simdjson::dom;
using Json = nlohmann::json;

// simdjson refuses a document of this many levels or more, so whatever it
// accepts is within the nlohmann reader's cap; deeper texts go to that
// reader, which decides exactly.
constexpr std::size_t kSimdMaxDepth = kMaxJsonDepth;
// A parser and the document it parses into keep their buffers (together
// about fourteen times a page's size) for the next page: making them per
// page costs more than the parse, and freeing blocks of megabytes makes
// glibc raise its mapping threshold to their size, after which every
// thread's arena keeps up to twice that much memory for good. So there are
// at most `kParsers` of them, made as parses need them and kept: a parse
// waits for one while all are in use (a parse takes milliseconds and makes
// no call). One grown past the cap by an unusually large page is dropped.
constexpr std::size_t kParsers = 4;
constexpr std::size_t kKeptParserCapacity = 16u << 20;

struct Parser {
  dom::parser parser;
  dom::document document;
};

class ParserPool {
 public:
  // A parser whose depth cap is set, or null when none can be made.
  std::unique_ptr<Parser> Take() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return !free_.empty() || made_ < kParsers; });
    if (!free_.empty()) {
      auto parser = std::move(free_.back());
      free_.pop_back();
      return parser;
    }
    ++made_;
    lock.unlock();
    auto parser = std::make_unique<Parser>();
    if (parser->parser.allocate(0, kSimdMaxDepth) != simdjson::SUCCESS) {
      Drop();
      return nullptr;
    }
    return parser;
  }

  void Give(std::unique_ptr<Parser> parser) {
    if (parser->parser.capacity() > kKeptParserCapacity ||
        parser->document.capacity() > kKeptParserCapacity) {
      parser.reset();
      Drop();
      return;
    }
    std::lock_guard<std::mutex> lock(mu_);
    free_.push_back(std::move(parser));
    cv_.notify_one();
  }

 private:
  void Drop() {
    std::lock_guard<std::mutex> lock(mu_);
    --made_;
    cv_.notify_one();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::size_t made_ = 0;
  std::vector<std::unique_ptr<Parser>> free_;
};

// Never destroyed: read-ahead threads may still be parsing a page while a
// process that left its handles open runs its exit handlers.
ParserPool& Parsers() {
  static auto* const pool = new ParserPool;
  return *pool;
}

// A string cell this large is copied in steps of `kLargeCellStep` into
// room reserved (and so not yet touched) for it, the parser's pages of it
// given back to the system behind each step: the parser's copy and the
// table's are never both whole at once.
constexpr std::size_t kLargeCellBytes = 4u << 20;
constexpr std::size_t kLargeCellStep = 1u << 20;

// Appends `from` as a new cell of `rows`' last row, returning to the system
// each page that lies wholly inside `from` once it has been copied. `from`
// is a string in the parser's buffer that nothing reads again; a page given
// back reads as zeros if the parser reuses it, and the parser writes before
// it reads.
void AddCellReleasingSource(absl::string_view from, RowTable& rows) {
  static std::uintptr_t const page =
      static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  rows.Reserve(rows.size(), rows.cell_count(), rows.byte_count() + from.size());
  auto const start = reinterpret_cast<std::uintptr_t>(from.data());
  std::uintptr_t released = (start + page - 1) / page * page;
  std::size_t done = 0;
  while (done < from.size()) {
    auto const step = std::min(kLargeCellStep, from.size() - done);
    if (done == 0) {
      rows.AddCell(from.substr(0, step));
    } else {
      rows.AppendToLastCell(from.substr(done, step));
    }
    done += step;
    auto const copied_to = (start + done) / page * page;
    if (copied_to > released) {
      // Only advice: a refusal leaves the pages where they are.
      (void)madvise(reinterpret_cast<void*>(released), copied_to - released,
                    MADV_DONTNEED);
      released = copied_to;
    }
  }
}

// The JSON value the nlohmann parser gives for the text of `e`. simdjson
// and nlohmann agree on which numbers are integers; nlohmann keeps a
// non-negative integer unsigned. ("-0" is an unsigned 0 here and a signed
// one there: equal, and read alike everywhere.)
Json ToJson(dom::element e) {
  switch (e.type()) {
    case dom::element_type::ARRAY: {
      Json out = Json::array();
      dom::array const items = e.get_array().value_unsafe();
      for (dom::element item : items) out.push_back(ToJson(item));
      return out;
    }
    case dom::element_type::OBJECT: {
      Json out = Json::object();
      // The last of duplicate keys wins, as in an nlohmann document.
      dom::object const members = e.get_object().value_unsafe();
      for (dom::key_value_pair member : members) {
        out[std::string(member.key)] = ToJson(member.value);
      }
      return out;
    }
    case dom::element_type::INT64: {
      auto const v = e.get_int64().value_unsafe();
      if (v < 0) return Json(v);
      return Json(static_cast<std::uint64_t>(v));
    }
    case dom::element_type::UINT64:
      return Json(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
      return Json(e.get_double().value_unsafe());
    case dom::element_type::STRING: {
      auto const s = e.get_string().value_unsafe();
      return Json(std::string(s.data(), s.size()));
    }
    case dom::element_type::BOOL:
      return Json(e.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
      break;
  }
  return Json(nullptr);
}

// The nlohmann type of a value, for the rows' type error.
Json::value_t TypeOf(dom::element e) {
  switch (e.type()) {
    case dom::element_type::ARRAY:
      return Json::value_t::array;
    case dom::element_type::OBJECT:
      return Json::value_t::object;
    case dom::element_type::INT64:
      return e.get_int64().value_unsafe() < 0 ? Json::value_t::number_integer
                                              : Json::value_t::number_unsigned;
    case dom::element_type::UINT64:
      return Json::value_t::number_unsigned;
    case dom::element_type::DOUBLE:
      return Json::value_t::number_float;
    case dom::element_type::STRING:
      return Json::value_t::string;
    case dom::element_type::BOOL:
      return Json::value_t::boolean;
    case dom::element_type::NULL_VALUE:
      break;
  }
  return Json::value_t::null;
}

// The last member `key` of `object`, if any.
bool LastMember(dom::object object, std::string_view key, dom::element& out) {
  bool found = false;
  for (dom::key_value_pair member : object) {
    if (member.key == key) {
      out = member.value;
      found = true;
    }
  }
  return found;
}

class RowsReader {
 public:
  RowsReader(QueryPayload& out, std::size_t text_size,
             RowLimits const& limits)
      : out_(out), text_size_(text_size), limits_(limits) {}

  // False when a cell is too large.
  bool Read(dom::array rows) {
    auto const count = rows.size();
    out_.rows.Reserve(count, 0, 0);
    bool shaped = false;
    for (dom::element row : rows) {
      out_.rows.AddRow();
      if (!ReadRow(row)) return false;
      if (!shaped) {
        // Rows of a page have one shape: room for all of them like this
        // one, within what the text can hold (a cell takes two bytes or
        // more of it, its bytes no more than their JSON text).
        shaped = true;
        out_.rows.Reserve(
            count, std::min(count * out_.rows.cell_count(), text_size_ / 2),
            std::min(count * out_.rows.byte_count(), text_size_));
      }
    }
    return true;
  }

 private:
  bool ReadRow(dom::element row) {
    dom::object fields;
    if (row.get_object().get(fields) != simdjson::SUCCESS) return true;
    dom::element f;
    if (!LastMember(fields, "f", f) || f.is_null()) return true;
    dom::array cells;
    if (f.get_array().get(cells) != simdjson::SUCCESS) {
      if (!out_.rows_error) out_.rows_error = TypeOf(f);
      return true;
    }
    for (dom::element cell : cells) {
      if (!ReadCell(cell)) return false;
    }
    return true;
  }

  bool ReadCell(dom::element cell) {
    dom::object members;
    if (cell.get_object().get(members) != simdjson::SUCCESS) {
      out_.rows.AddCell(absl::string_view());
      return true;
    }
    dom::element v;
    bool has_v = false;
    for (dom::key_value_pair member : members) {
      if (member.key != "v") continue;
      // A "v" that a later one replaces must fit too: the one-pass reader
      // cannot know it will be replaced, and both refuse the same texts.
      if (has_v && !Fits(TextSize(v))) return false;
      v = member.value;
      has_v = true;
    }
    if (!has_v) {
      out_.rows.AddCell(absl::string_view());
      return true;
    }
    switch (v.type()) {
      case dom::element_type::STRING: {
        auto const s = v.get_string().value_unsafe();
        if (s.size() >= kLargeCellBytes) return AddLarge(s);
        return Add(absl::string_view(s.data(), s.size()));
      }
      case dom::element_type::NULL_VALUE:
        out_.rows.AddNullCell();
        return true;
      case dom::element_type::BOOL:
        return Add(v.get_bool().value_unsafe() ? "true" : "false");
      default:
        // Numbers, repeated and record cells: their compact JSON text.
        return Add(ToJson(v).dump());
    }
  }

  static std::size_t TextSize(dom::element v) {
    switch (v.type()) {
      case dom::element_type::STRING:
        return v.get_string().value_unsafe().size();
      case dom::element_type::NULL_VALUE:
        return 0;
      case dom::element_type::BOOL:
        return v.get_bool().value_unsafe() ? 4 : 5;
      default:
        return ToJson(v).dump().size();
    }
  }

  bool Fits(std::size_t size) const {
    return size <= limits_.cell_bytes &&
           size <= limits_.table_bytes - out_.rows.byte_count();
  }

  bool Add(absl::string_view bytes) {
    if (!Fits(bytes.size())) return false;
    out_.rows.AddCell(bytes);
    return true;
  }

  bool AddLarge(std::string_view bytes) {
    if (!Fits(bytes.size())) return false;
    AddCellReleasingSource(absl::string_view(bytes.data(), bytes.size()),
                           out_.rows);
    return true;
  }

  QueryPayload& out_;
  std::size_t const text_size_;
  RowLimits const limits_;
};

}  // namespace

std::size_t SimdReaderPadding() { return simdjson::SIMDJSON_PADDING; }

std::optional<QueryPayload> ReadQueryPayloadSimd(absl::string_view text,
                                                 std::size_t readable_after,
                                                 RowLimits const& limits) {
  auto parser = Parsers().Take();
  if (!parser) return std::nullopt;
  // Back to the pool once the payload no longer reads the parser's buffers.
  struct GiveBack {
    std::unique_ptr<Parser>& parser;
    ~GiveBack() { Parsers().Give(std::move(parser)); }
  } give_back{parser};

  // Room to spare: pages of a result grow a little (longer numbers), and
  // regrowing for each one would free and make blocks of megabytes. The
  // document is sized here too: parsing regrows it to each larger page's
  // exact size otherwise.
  auto const room = text.size() + text.size() / 4;
  if (parser->parser.capacity() < text.size() &&
      parser->parser.allocate(room, kSimdMaxDepth) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  if (parser->document.capacity() < text.size() &&
      parser->document.allocate(room) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  dom::element root;
  auto const copy = readable_after < simdjson::SIMDJSON_PADDING;
  if (parser->parser
          .parse_into_document(parser->document, text.data(), text.size(),
                               copy)
          .get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  dom::object members;
  if (root.get_object().get(members) != simdjson::SUCCESS) return std::nullopt;

  QueryPayload out;
  out.document = Json::object();
  // The rows go into memory a page before held, when one left some.
  out.rows = TakeRecycledRowTable();
  dom::element rows;
  bool has_rows = false;
  for (dom::key_value_pair member : members) {
    if (member.key == "rows") {
      // The last "rows" wins, as in a document.
      rows = member.value;
      has_rows = true;
      continue;
    }
    out.document[std::string(member.key)] = ToJson(member.value);
  }
  if (!has_rows) return out;
  dom::array array;
  if (rows.get_array().get(array) != simdjson::SUCCESS) {
    out.document["rows"] = ToJson(rows);
    return out;
  }
  out.rows_read = true;
  if (!RowsReader(out, text.size(), limits).Read(array)) {
    QueryPayload refused;
    refused.document = Json(Json::value_t::discarded);
    refused.rows_too_large = true;
    return refused;
  }
  return out;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
