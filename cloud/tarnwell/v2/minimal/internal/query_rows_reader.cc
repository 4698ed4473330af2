/*
 * Reads the body of a query answer in one pass, sending the top-level "rows" array into a flat
 * RowTable and everything else into a JSON document. ParseQueryPayload is the entry that reports
 * errors as a status; it calls ReadQueryPayload, which tries the SIMD reader and falls back to the
 * SAX one. In the SAX reader, PayloadHandler receives the parser's events and uses a stack of
 * frames to place each value. A badly typed row does not stop the parse: its type is recorded in
 * the payload and thrown later by TakeRows, so callers take the rows where exceptions are handled.
 */
#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"

#include <cstdint>
#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/internal/make_status.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_simd_reader.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// SAX events of the whole payload. Outside the "rows" array they go to the
// document builder; inside it a stack of frames says where each value
// belongs.
class PayloadHandler {
 public:
  // The handler and its document builder both write into out, which has to outlive them. With
  // exceptions off, the builder signals trouble by returning false, and that stops the parse.
  PayloadHandler(QueryPayload& out, RowLimits const& limits)
      : out_(out),
        dom_(out.document, /*allow_exceptions=*/false),
        limits_(limits) {}

  bool too_deep() const { return too_deep_; }
  bool rows_too_large() const { return rows_too_large_; }

  // Under "v" a null becomes the null flag of the cell, not the text "null".
  bool null() {
    return Scalar([](DomParser& d) { return d.null(); }, Json::value_t::null,
                  [](PayloadHandler& h) {
                    h.out_.rows.SetLastCellNull(true);
                    return true;
                  });
  }
  bool boolean(bool v) {
    return Scalar([v](DomParser& d) { return d.boolean(v); },
                  Json::value_t::boolean,
                  [v](PayloadHandler& h) {
                    return h.SetCellText(v ? "true" : "false");
                  });
  }
  bool number_integer(Json::number_integer_t v) {
    return Scalar([v](DomParser& d) { return d.number_integer(v); },
                  Json::value_t::number_integer,
                  [v](PayloadHandler& h) { return h.SetCellText(Json(v).dump()); });
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return Scalar([v](DomParser& d) { return d.number_unsigned(v); },
                  Json::value_t::number_unsigned,
                  [v](PayloadHandler& h) { return h.SetCellText(Json(v).dump()); });
  }
  // The cell gets the number as the library prints it, not the source text in s: 1.50 becomes
  // "1.5" and 1e2 becomes "100.0".
  bool number_float(Json::number_float_t v, Json::string_t const& s) {
    return Scalar([v, &s](DomParser& d) { return d.number_float(v, s); },
                  Json::value_t::number_float,
                  [v](PayloadHandler& h) { return h.SetCellText(Json(v).dump()); });
  }
  bool string(Json::string_t& v) {
    return Scalar([&v](DomParser& d) { return d.string(v); },
                  Json::value_t::string,
                  [&v](PayloadHandler& h) { return h.SetCellText(v); });
  }
  // JSON text has no binary values; the method is here because the SAX interface requires it.
  bool binary(Json::binary_t& v) {
    return Scalar([&v](DomParser& d) { return d.binary(v); },
                  Json::value_t::binary, [](PayloadHandler&) { return true; });
  }

  bool start_object(std::size_t len) { return Start(true, len); }
  bool start_array(std::size_t len) { return Start(false, len); }
  bool end_object() { return End(true); }
  bool end_array() { return End(false); }

  bool key(Json::string_t& k) {
    if (frames_.empty()) {
      // Depth 1 means directly inside the outermost object, so a "rows" member nested in, say,
      // "schema" goes to the document like any other key.
      if (depth_ == 1 && k == "rows") {
        // Held back until the value shows whether it is an array. A later
        // "rows" replaces an earlier one, as in a document.
        held_rows_key_ = true;
        out_.rows_read = false;
        out_.rows.clear();
        out_.rows_error.reset();
        return true;
      }
      return dom_.key(k);
    }
    switch (frames_.back()) {
      case Frame::kRow:
        // A repeated "f" replaces the earlier one, cells and error alike, so {"f": 1, "f": []}
        // ends as an empty row without an error.
        if (k == "f") {
          next_ = Next::kF;
          out_.rows.ClearLastRow();
          row_error_.reset();
        } else {
          next_ = Next::kIgnore;
        }
        return true;
      case Frame::kCell:
        // Clearing first makes the last "v" win; without it the text of a repeated "v" would be
        // appended to the earlier one.
        if (k == "v") {
          next_ = Next::kV;
          out_.rows.ClearLastCell();
        } else {
          next_ = Next::kIgnore;
        }
        return true;
      case Frame::kSub:
        return sub_->key(k);
      // Arrays have no keys of their own, so what arrives here is a key inside a skipped value.
      default:
        return true;
    }
  }

  // Returning false ends the parse without an exception. The caller learns of it from the result
  // of sax_parse.
  template <typename Exception>
  bool parse_error(std::size_t, std::string const&, Exception const&) {
    return false;
  }

  // Whether the document builder accepted everything it was given.
  bool Finish() {
    // With {"rows": null, "rows": []} the first value has gone into the document before the array
    // is read. The later one wins, so the old entry is erased. The object check matters because
    // erasing by key throws on other types.
    if (out_.rows_read && out_.document.is_object()) {
      out_.document.erase("rows");
    }
    return true;
  }

 private:
  // Where the parser stands inside "rows": the outer array, a row object, its "f" array, a cell
  // object, a value being dropped, or an object or array under "v". kSkip and kSub are pushed once
  // per nested level, so that each end event pops exactly one frame.
  enum class Frame : std::uint8_t { kRows, kRow, kCells, kCell, kSkip, kSub };
  // What the latest key in a row or cell announced. Each value in an object follows its own key,
  // so a leftover from an inner level is overwritten before it is used.
  enum class Next : std::uint8_t { kIgnore, kF, kV };

  // The text of the cell just cleared by its "v".
  bool SetCellText(absl::string_view text) {
    // Sizes equal to a limit pass: with 90 of 100 table bytes in use, 10 more fit and 11 do not.
    // Subtracting avoids the overflow that a sum could have, and relies on byte_count() not
    // exceeding table_bytes, which this check maintains.
    if (text.size() > limits_.cell_bytes ||
        text.size() > limits_.table_bytes - out_.rows.byte_count()) {
      rows_too_large_ = true;
      return false;
    }
    out_.rows.AppendToLastCell(text);
    return true;
  }

  // Gives the document the "rows" key that was held back, and must run just before its value is
  // passed on. Without it the builder would receive a value with no key.
  bool ReleaseHeldKey() {
    if (!held_rows_key_) return true;
    held_rows_key_ = false;
    std::string k = "rows";
    return dom_.key(k);
  }

  // Routes one scalar by the innermost frame. to_dom serves both builders, the document's and the
  // one for a nested "v"; to_cell runs only for a scalar directly under "v".
  template <typename ToDom, typename ToCell>
  bool Scalar(ToDom to_dom, Json::value_t type, ToCell to_cell) {
    if (frames_.empty()) {
      if (!ReleaseHeldKey()) return false;
      return to_dom(dom_);
    }
    auto& rows = out_.rows;
    switch (frames_.back()) {
      case Frame::kRows:
        // A row that is no object still counts, as an empty row, so [5] gives one row and later
        // rows keep their index.
        rows.AddRow();
        return true;
      case Frame::kRow:
        // {"f": 1} is noted as an error, {"f": null} is just an empty row. The note takes effect
        // when the row ends, since a later "f" may still replace it.
        if (next_ == Next::kF && type != Json::value_t::null) row_error_ = type;
        return true;
      case Frame::kCells:
        // A bare value in place of a cell object gives an empty cell, which keeps the following
        // cells in their columns.
        rows.AddCell(absl::string_view());
        return true;
      case Frame::kCell:
        if (next_ == Next::kV) return to_cell(*this);
        return true;
      case Frame::kSub:
        return to_dom(*sub_);
      case Frame::kSkip:
        return true;
    }
    return true;
  }

  bool Start(bool object, std::size_t len) {
    // Checked before the level is opened, so exactly kMaxJsonDepth open levels are allowed.
    // Skipped values count as well.
    if (depth_ >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    if (frames_.empty()) {
      // Only here do the rows leave the document path: the held key is dropped and the array is
      // read into the table. An object under "rows" goes to the document instead and is refused
      // later by EntryList.
      if (held_rows_key_ && !object) {
        held_rows_key_ = false;
        frames_.push_back(Frame::kRows);
        return true;
      }
      if (!ReleaseHeldKey()) return false;
      return object ? dom_.start_object(len) : dom_.start_array(len);
    }
    auto& rows = out_.rows;
    switch (frames_.back()) {
      case Frame::kRows:
        rows.AddRow();
        frames_.push_back(object ? Frame::kRow : Frame::kSkip);
        if (object) row_error_.reset();
        return true;
      case Frame::kRow:
        if (next_ == Next::kF && !object) {
          frames_.push_back(Frame::kCells);
          return true;
        }
        if (next_ == Next::kF) row_error_ = Json::value_t::object;
        frames_.push_back(Frame::kSkip);
        return true;
      case Frame::kCells:
        // The cell is added on opening, so {} without a "v" still takes its column, and "v" then
        // works on the last cell.
        rows.AddCell(absl::string_view());
        frames_.push_back(object ? Frame::kCell : Frame::kSkip);
        return true;
      case Frame::kCell:
        if (next_ == Next::kV) {
          // A nested value needs a fresh document and a new builder, because the builder keeps a
          // reference to the document it fills.
          sub_document_ = Json();
          sub_.emplace(sub_document_, /*allow_exceptions=*/false);
          frames_.push_back(Frame::kSub);
          return object ? sub_->start_object(len) : sub_->start_array(len);
        }
        frames_.push_back(Frame::kSkip);
        return true;
      case Frame::kSub:
        frames_.push_back(Frame::kSub);
        return object ? sub_->start_object(len) : sub_->start_array(len);
      case Frame::kSkip:
        frames_.push_back(Frame::kSkip);
        return true;
    }
    return true;
  }

  bool End(bool object) {
    --depth_;
    if (frames_.empty()) return object ? dom_.end_object() : dom_.end_array();
    // Popped before the switch, so that frames_.back() below is the enclosing frame. For kSub
    // there is one for certain: the cell it was opened in.
    auto const frame = frames_.back();
    frames_.pop_back();
    switch (frame) {
      case Frame::kRows:
        out_.rows_read = true;
        return true;
      case Frame::kRow:
        // The first bad row determines the type that is reported; later ones do not replace it.
        if (row_error_ && !out_.rows_error) out_.rows_error = row_error_;
        row_error_.reset();
        return true;
      case Frame::kSub: {
        bool ok = object ? sub_->end_object() : sub_->end_array();
        // The outermost level of the nested value has closed, so it becomes the cell's text in
        // compact form with sorted keys: {"b": 1, "a": [2]} is stored as {"a":[2],"b":1}. The size
        // limits apply to that text.
        if (frames_.back() != Frame::kSub) {
          sub_.reset();
          return ok && SetCellText(sub_document_.dump());
        }
        return ok;
      }
      default:
        return true;
    }
  }

  QueryPayload& out_;
  DomParser dom_;
  // Empty outside the "rows" array, both before it opens and after it closes.
  std::vector<Frame> frames_;
  Next next_ = Next::kIgnore;
  bool held_rows_key_ = false;
  bool too_deep_ = false;
  RowLimits const limits_;
  bool rows_too_large_ = false;
  int depth_ = 0;
  // The error of the row being read; it moves to out_.rows_error when the row ends.
  std::optional<Json::value_t> row_error_;
  Json sub_document_;
  std::optional<DomParser> sub_;
};

}  // namespace

QueryPayload ReadQueryPayloadSax(absl::string_view text,
                                 RowLimits const& limits) {
  QueryPayload out;
  bool ok = false;
  bool rows_too_large = false;
  {
    // The inner scope ends the handler, which refers to out, before out is reset or returned.
    PayloadHandler handler(out, limits);
    ok = Json::sax_parse(text.begin(), text.end(), &handler,
                         nlohmann::json::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false);
    // Runs only after a complete parse, when the document and rows_read are final.
    if (ok) ok = handler.Finish();
    rows_too_large = handler.rows_too_large();
  }
  if (!ok) {
    // Clears partial results, so a failed read yields no rows. A discarded value differs from a
    // parsed null and is what ParseQueryPayload looks for.
    out.document = Json(Json::value_t::discarded);
    out.rows_read = false;
    out.rows.clear();
    out.rows_error.reset();
    out.rows_too_large = rows_too_large;
  }
  return out;
}

QueryPayload ReadQueryPayload(absl::string_view text,
                              std::size_t readable_after,
                              RowLimits const& limits) {
  auto fast = ReadQueryPayloadSimd(text, readable_after, limits);
  // An empty result means the SIMD reader gave no answer, and the SAX reader then starts over from
  // the beginning of the text.
  if (fast) return *std::move(fast);
  return ReadQueryPayloadSax(text, limits);
}

StatusOr<QueryPayload> ParseQueryPayload(std::string const& payload,
                                         RowLimits const& limits) {
  // Takes the line as an argument so that each error records its own place. The function name is
  // fixed text, which the tests look up in the metadata.
  auto info = [](int line) {
    return internal::ErrorInfoBuilder(__FILE__, line, "parse_json");
  };
  if (payload.empty()) {
    return internal::InternalError("Empty payload in HTTP response",
                                   info(__LINE__));
  }
  // The string's spare capacity lets the fast reader read it in place.
  auto result = ReadQueryPayload(payload, payload.capacity() - payload.size(),
                                 limits);
  // Has to come before the next check: a SAX read stopped by a limit also leaves a discarded
  // document and would otherwise be reported as a parse error.
  if (result.rows_too_large) {
    return internal::InternalError(
        absl::StrCat("Result page is too large to read: a cell of more than ",
                     limits.cell_bytes, " bytes or more than ",
                     limits.table_bytes, " bytes of cells"),
        info(__LINE__));
  }
  if (result.document.is_discarded() || !result.document.is_object()) {
    return internal::InternalError("Error parsing Json from response payload",
                                   info(__LINE__));
  }
  return result;
}

RowTable TakeRows(QueryPayload& payload) {
  // Taken when "rows" is absent, null or no array; the document path then returns an empty table
  // or throws.
  if (!payload.rows_read) return ReadRowsFromDocument(payload.document);
  if (payload.rows_error) {
    // The stored type is made into a value of that type so that the message can say what was
    // found.
    ThrowTypeError("type must be array, but is ", Json(*payload.rows_error));
  }
  return std::move(payload.rows);
}

// Absent or null "rows" gives an empty table. The entries point into the document, and converting
// one may throw if the row is malformed.
RowTable ReadRowsFromDocument(nlohmann::json const& document) {
  std::vector<RowData> rows;
  auto const entries = EntryList(document, "rows");
  rows.reserve(entries.size());
  for (auto const* row : entries) rows.push_back(row->get<RowData>());
  return ToRowTable(rows);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
