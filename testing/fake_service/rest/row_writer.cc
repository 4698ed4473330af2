#include "testing/fake_service/rest/row_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Column `i` of the current row into `v`, reusing its text buffer.
void ReadColumnValue(sqlite3_stmt* stmt, int i, int storage, StoredValue& v) {
  v.kind = StoredValue::Kind::kNull;
  v.integer = 0;
  v.real = 0;
  v.bytes.clear();
  switch (storage) {
    case SQLITE_INTEGER:
      v.kind = StoredValue::Kind::kInteger;
      v.integer = sqlite3_column_int64(stmt, i);
      break;
    case SQLITE_FLOAT:
      v.kind = StoredValue::Kind::kReal;
      v.real = sqlite3_column_double(stmt, i);
      break;
    case SQLITE_TEXT:
      v.kind = StoredValue::Kind::kText;
      v.bytes.assign(reinterpret_cast<char const*>(sqlite3_column_text(stmt, i)),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      break;
    case SQLITE_BLOB: {
      v.kind = StoredValue::Kind::kBlob;
      auto const* p = static_cast<char const*>(sqlite3_column_blob(stmt, i));
      v.bytes.assign(p == nullptr ? "" : p,
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      break;
    }
    default:
      break;
  }
}


ScalarType StorageScalarType(int storage) {
  switch (storage) {
    case SQLITE_INTEGER:
      return ScalarType::kInt64;
    case SQLITE_FLOAT:
      return ScalarType::kFloat64;
    case SQLITE_BLOB:
      return ScalarType::kBytes;
    default:
      return ScalarType::kOther;
  }
}

// Bytes a JSON string holds as they are: printable ASCII but the quote
// and the backslash.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

// Eight bytes at a time: a byte under 0x20, from 0x80 on, '"' or '\\'
// sets a high bit of the result.
inline std::uint64_t EscapedBytes(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  auto const zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return ((w - kOnes * 0x20) & ~w & kHigh) | (w & kHigh) |
         zero(w ^ (kOnes * '"')) | zero(w ^ (kOnes * '\\'));
}

bool IsPlain(char const* text, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text + i, sizeof(w));
    if (EscapedBytes(w) != 0) return false;
  }
  for (; i < size; ++i) {
    if (!kPlain.plain[static_cast<unsigned char>(text[i])]) return false;
  }
  return true;
}

}  // namespace

// The service type a stored class reads as, for by-storage columns.
char const* StorageTypeName(int storage) {
  switch (storage) {
    case SQLITE_INTEGER:
      return "INT64";
    case SQLITE_FLOAT:
      return "FLOAT64";
    case SQLITE_BLOB:
      return "BYTES";
    default:
      return "STRING";
  }
}

// A growing byte buffer written through a pointer: no check per byte, one
// per cell (`Room`).
class RowWriter::Buffer {
 public:
  void Clear() { size_ = 0; }
  // At least `n` bytes free after the end.
  void Room(std::size_t n) {
    if (capacity_ - size_ >= n) return;
    auto capacity = std::max(capacity_ * 2, size_ + n + 256);
    auto grown = std::make_unique<char[]>(capacity);
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  void Put(char c) { data_[size_++] = c; }
  void Put(char const* p, std::size_t n) {
    std::memcpy(data_.get() + size_, p, n);
    size_ += n;
  }
  template <std::size_t N>
  void Put(char const (&literal)[N]) {
    Put(literal, N - 1);
  }
  // Text that is already JSON, such as a cell written by `AppendScalarCell`.
  void PutText(std::string const& text) {
    Room(text.size());
    Put(text.data(), text.size());
  }
  void PutInteger(std::int64_t value) {
    auto const r = std::to_chars(data_.get() + size_, data_.get() + capacity_, value);
    size_ = static_cast<std::size_t>(r.ptr - data_.get());
  }
  // The shortest text that reads back as a finite `value`.
  void PutDouble(double value) {
    auto const r = std::to_chars(data_.get() + size_, data_.get() + capacity_, value,
                                 std::chars_format::general);
    size_ = static_cast<std::size_t>(r.ptr - data_.get());
  }
  char const* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The cells the common pairs of column type and stored class take, written
// straight from SQLite's value; false for the others, which go through
// `AppendScalarCell` (the same text, by a longer way).
bool RowWriter::PutCommonCell(sqlite3_stmt* stmt, int i, int storage,
                              ScalarType type) {
  auto& out = *buffer_;
  switch (storage) {
    case SQLITE_INTEGER:
      if (type == ScalarType::kInt64) {
        out.Room(32);
        out.Put('"');
        out.PutInteger(sqlite3_column_int64(stmt, i));
        out.Put('"');
        return true;
      }
      if (type == ScalarType::kBool) {
        out.Room(8);
        if (sqlite3_column_int64(stmt, i) != 0) {
          out.Put("\"true\"");
        } else {
          out.Put("\"false\"");
        }
        return true;
      }
      return false;
    case SQLITE_FLOAT: {
      if (type != ScalarType::kFloat64) return false;
      auto const value = sqlite3_column_double(stmt, i);
      if (!std::isfinite(value)) return false;
      out.Room(64);
      out.Put('"');
      out.PutDouble(value);
      out.Put('"');
      return true;
    }
    case SQLITE_TEXT: {
      if (type != ScalarType::kOther && type != ScalarType::kNumeric &&
          type != ScalarType::kTimestamp) {
        return false;
      }
      auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(stmt, i));
      if (text == nullptr) return false;
      auto const size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      if (type == ScalarType::kTimestamp) {
        // Seconds since the epoch; a text of another form stays as it is.
        text_.assign(text, size);
        std::int64_t micros = 0;
        if (!ParseTimestampText(text_, micros)) return false;
        auto const seconds = EpochSecondsText(micros);
        out.Room(seconds.size() + 2);
        out.Put('"');
        out.Put(seconds.data(), seconds.size());
        out.Put('"');
        return true;
      }
      // A decimal in exponent form is rewritten in plain digits, one with
      // trailing fraction zeros without them; text to escape goes the long
      // way.
      if (type == ScalarType::kNumeric &&
          (std::memchr(text, 'e', size) != nullptr ||
           std::memchr(text, 'E', size) != nullptr ||
           (size > 0 && text[size - 1] == '0' &&
            std::memchr(text, '.', size) != nullptr))) {
        return false;
      }
      if (!IsPlain(text, size)) return false;
      out.Room(size + 2);
      out.Put('"');
      out.Put(text, size);
      out.Put('"');
      return true;
    }
    default:
      return false;
  }
}

RowWriter::RowWriter(nlohmann::json fields, std::vector<bool> by_storage)
    : fields_(std::move(fields)), buffer_(std::make_unique<Buffer>()) {
  auto const n = fields_.size();
  columns_.resize(n);
  storage_types_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto const& f = fields_[i];
    auto const type = f.value("type", std::string("STRING"));
    auto& c = columns_[i];
    if (f.value("mode", std::string()) != "REPEATED" && type != "RECORD" &&
        type != "STRUCT") {
      c.form = Form::kScalar;
      c.type = ScalarTypeOf(type);
    } else {
      c.form = Form::kJson;
      c.null_text = FieldCell(f, StoredValue{}).dump();
    }
    if (i < by_storage.size() && by_storage[i]) {
      c.by_storage = true;
      ++untyped_;
    }
  }
}

RowWriter::~RowWriter() = default;
RowWriter::RowWriter(RowWriter&&) noexcept = default;
RowWriter& RowWriter::operator=(RowWriter&&) noexcept = default;

void RowWriter::Append(sqlite3_stmt* stmt, std::string& row) {
  auto& out = *buffer_;
  out.Clear();
  out.Room(8);
  out.Put("{\"f\":[");
  auto const n = static_cast<int>(columns_.size());
  for (int i = 0; i < n; ++i) {
    auto& c = columns_[static_cast<std::size_t>(i)];
    out.Room(8);
    if (i != 0) out.Put(',');
    out.Put("{\"v\":");
    auto const storage = sqlite3_column_type(stmt, i);
    if (storage == SQLITE_NULL) {
      if (c.form == Form::kScalar) {
        out.Room(4);
        out.Put("null");
      } else {
        out.PutText(c.null_text);
      }
    } else if (c.by_storage) {
      auto& seen = storage_types_[static_cast<std::size_t>(i)];
      if (seen.empty()) {
        seen = StorageTypeName(storage);
        --untyped_;
      }
      auto const type = StorageScalarType(storage);
      if (!PutCommonCell(stmt, i, storage, type)) {
        ReadColumnValue(stmt, i, storage, value_);
        cell_.clear();
        AppendScalarCell(type, value_, cell_);
        out.PutText(cell_);
      }
    } else if (c.form == Form::kScalar) {
      if (!PutCommonCell(stmt, i, storage, c.type)) {
        ReadColumnValue(stmt, i, storage, value_);
        cell_.clear();
        AppendScalarCell(c.type, value_, cell_);
        out.PutText(cell_);
      }
    } else {
      ReadColumnValue(stmt, i, storage, value_);
      out.PutText(FieldCell(fields_[static_cast<std::size_t>(i)], value_).dump());
    }
    out.Room(1);
    out.Put('}');
  }
  out.Room(2);
  out.Put("]}");
  row.append(out.data(), out.size());
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
