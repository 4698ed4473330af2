/*
 * Converts between bytes and Base64 text, in the standard and the URL-safe form. Base64Encoder's
 * methods here turn buffered groups of three bytes into four characters and pad the rest, while
 * the two free encoding functions rely on abseil. Both decoders end in Base64Decode(), which reads
 * four characters at a time through a table built at compile time. Bad input comes back as an
 * error status that names the chunk where decoding stopped.
 */
#include "cloud/internal/base64_transforms.h"

#include <array>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "cloud/internal/base64_alphabet.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

constexpr char kPad = '=';
// Cannot be mistaken for a decoded character, as those have the values 0 to 63. '=' is not in the
// alphabet, so it maps to this as well.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) {
    // The cast keeps the index at 0 to 255 where plain char is signed; Value() needs it for the
    // same reason with arbitrary input.
    table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = MakeDecodeTable();

std::uint8_t Value(char c) { return kDecodeTable[static_cast<unsigned char>(c)]; }

Status Base64DecodingError(absl::string_view text, std::size_t offset) {
  // `offset` must not exceed the text's size. Near the end the chunk may be shorter than four
  // characters.
  auto chunk = text.substr(offset, 4);
  return InvalidArgumentError(
      absl::StrCat("Invalid base64 chunk \"", chunk, "\" at offset ", offset),
      KV_ERROR_INFO());
}

}  // namespace

// Expects three buffered bytes and does not check `len_`. The bytes 77, 97, 110 ("Man") give the
// indexes 19, 22, 5, 46, which is "TWFu". The masks with 63 drop bits already written, because the
// shifts are done in int.
void Base64Encoder::Flush() {
  std::uint8_t b0 = buf_[0], b1 = buf_[1], b2 = buf_[2];
  rep_.push_back(kBase64Alphabet[b0 >> 2]);
  rep_.push_back(kBase64Alphabet[((b0 << 4) & 63) | (b1 >> 4)]);
  rep_.push_back(kBase64Alphabet[((b1 << 2) & 63) | (b2 >> 6)]);
  rep_.push_back(kBase64Alphabet[b2 & 63]);
  len_ = 0;
}

// Handles one or two left-over bytes; a full group must have gone through Flush() before. "M"
// becomes "TQ==" and "Ma" becomes "TWE=", with the missing low bits set to zero. With nothing left
// over no padding is added. The text is moved out, so the encoder gives up its result.
std::string Base64Encoder::FlushAndPad() && {
  if (len_ == 1) {
    std::uint8_t b0 = buf_[0];
    rep_.push_back(kBase64Alphabet[b0 >> 2]);
    rep_.push_back(kBase64Alphabet[(b0 << 4) & 63]);
    rep_.push_back(kPad);
    rep_.push_back(kPad);
  } else if (len_ == 2) {
    std::uint8_t b0 = buf_[0], b1 = buf_[1];
    rep_.push_back(kBase64Alphabet[b0 >> 2]);
    rep_.push_back(kBase64Alphabet[((b0 << 4) & 63) | (b1 >> 4)]);
    rep_.push_back(kBase64Alphabet[(b1 << 2) & 63]);
    rep_.push_back(kPad);
  }
  len_ = 0;
  return std::move(rep_);
}

std::string Base64Encode(absl::string_view bytes) {
  return absl::Base64Escape(bytes);
}

std::string UrlsafeBase64Encode(absl::string_view bytes) {
  // abseil's web-safe form already leaves out the padding.
  return absl::WebSafeBase64Escape(bytes);
}

StatusOr<std::vector<std::uint8_t>> Base64Decode(absl::string_view text) {
  std::vector<std::uint8_t> out;
  // An upper limit for the output: a padded chunk yields one or two bytes instead of three.
  out.reserve(text.size() / 4 * 3);
  std::size_t pos = 0;
  // `pos` grows by 4 only when four characters were there, so the subtraction cannot wrap. Any
  // break leaves `pos` at the start of the bad chunk for the error below.
  while (text.size() - pos >= 4) {
    auto const c0 = Value(text[pos]);
    auto const c1 = Value(text[pos + 1]);
    char const t2 = text[pos + 2];
    char const t3 = text[pos + 3];
    if (c0 == kInvalid || c1 == kInvalid) break;
    if (t3 == kPad && t2 == kPad) {
      // One byte uses just two bits of the second character, so the other four must be zero:
      // "TQ==" passes (Q is 16), "TR==" does not (R is 17).
      if ((c1 & 15) != 0) break;
      out.push_back(static_cast<std::uint8_t>((c0 << 2) | (c1 >> 4)));
    } else if (t3 == kPad) {
      auto const c2 = Value(t2);
      // Two bytes leave two unused bits in the third character: "TWE=" passes (E is 4), "TWF="
      // does not (F is 5).
      if (c2 == kInvalid || (c2 & 3) != 0) break;
      out.push_back(static_cast<std::uint8_t>((c0 << 2) | (c1 >> 4)));
      out.push_back(static_cast<std::uint8_t>(((c1 << 4) | (c2 >> 2)) & 255));
    } else {
      auto const c2 = Value(t2);
      auto const c3 = Value(t3);
      // Also rejects a '=' in third place followed by another character, as in "TW=u".
      if (c2 == kInvalid || c3 == kInvalid) break;
      out.push_back(static_cast<std::uint8_t>((c0 << 2) | (c1 >> 4)));
      out.push_back(static_cast<std::uint8_t>(((c1 << 4) | (c2 >> 2)) & 255));
      out.push_back(static_cast<std::uint8_t>(((c2 << 6) | c3) & 255));
    }
    pos += 4;
  }
  // Covers both a bad chunk and one to three characters left after the last full one.
  if (pos != text.size()) return Base64DecodingError(text, pos);
  return out;
}

StatusOr<std::vector<std::uint8_t>> UrlsafeBase64Decode(absl::string_view text) {
  if (text.empty()) return std::vector<std::uint8_t>{};
  // Works on a copy in the standard alphabet, so an error quotes the translated and padded text: a
  // '-' in the input appears as '+'.
  std::string standard(text);
  for (auto& c : standard) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  // Restores the padding that the URL-safe form leaves out: "TQ" becomes "TQ==". A remainder of 1
  // cannot come from whole bytes; it is left alone and Base64Decode() reports it.
  switch (standard.size() % 4) {
    case 2:
      standard += "==";
      break;
    case 3:
      standard += "=";
      break;
    default:
      break;
  }
  return Base64Decode(standard);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
