/*
 * Turns raw bytes into well-formed UTF-8 text and trims or quotes such text. The scanning is built
 * on valid_sequence, which judges one character at a given offset and tells a broken sequence from
 * one cut off by the end of the input. The one-shot functions treat both failures alike. The
 * stream decoder instead keeps the cut-off tail in pending_, so it needs every chunk in order
 * through feed, then one finish at the end of the stream.
 */
#include "support/text.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace tamsket {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at s[i], 0 when invalid. `incomplete` is set when the bytes
// so far are a valid prefix cut off by the end of the input.
std::size_t valid_sequence(std::string_view s, std::size_t i, bool& incomplete, std::size_t& bad_len) {
  incomplete = false;
  // At least one byte is reported bad, so a caller that skips bad_len after a failure always moves
  // forward.
  bad_len = 1;
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  if (b0 < 0x80) return 1;
  std::size_t need;
  // lo and hi bound the second byte only. They shut out overlong forms (E0 80, F0 80), surrogates
  // (ED A0) and values above U+10FFFF (F4 90).
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) {
      incomplete = true;
      bad_len = k;
      return 0;
    }
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) {
      // The bad byte itself is not counted, since it may start a character: E2 82 41 gives bad_len
      // 2, hence one U+FFFD, and decoding resumes at 'A'.
      bad_len = k;
      return 0;
    }
  }
  return need;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool incomplete;
    std::size_t bad;
    if (auto n = valid_sequence(bytes, i, incomplete, bad)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      i += bad;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool incomplete;
    std::size_t bad;
    auto n = valid_sequence(bytes, i, incomplete, bad);
    // A character cut off at the end counts as invalid too; empty input is valid.
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string Utf8StreamDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string out;
  out.reserve(pending_.size());
  std::size_t i = 0;
  while (i < pending_.size()) {
    // Runs of ASCII, most of any program's output, go out in one piece.
    std::size_t ascii = i;
    while (ascii < pending_.size() && static_cast<unsigned char>(pending_[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(pending_, i, ascii - i);
      i = ascii;
      continue;
    }
    bool incomplete;
    std::size_t bad;
    if (auto n = valid_sequence(pending_, i, incomplete, bad)) {
      out.append(pending_, i, n);
      i += n;
    } else if (incomplete) {
      break;  // wait for the rest of this character
    } else {
      out.append(kReplacement);
      i += bad;
    }
  }
  // Only the undecoded tail stays, at most three bytes. If E2 82 ends one chunk and AC starts the
  // next, the euro sign comes out whole from the second call.
  pending_.erase(0, i);
  return out;
}

std::string Utf8StreamDecoder::finish() {
  // A held tail is a valid prefix, so it becomes a single U+FFFD. Clearing it lets the decoder
  // start on a new stream.
  std::string out = lossy_utf8(pending_);
  pending_.clear();
  return out;
}

}  // namespace tamsket

namespace tamsket {
namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point of the well-formed sequence at s[i..i+n), or a non-space value.
char32_t code_point(std::string_view s, std::size_t i, std::size_t n) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  switch (n) {
    case 1: return b(0);
    case 2: return (char32_t(b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // No White_Space character needs four bytes, so these need no decoding.
    default: return 0xFFFD;
  }
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    bool incomplete;
    std::size_t bad;
    const std::size_t n = valid_sequence(text, begin, incomplete, bad);
    if (n == 0 || !is_unicode_space(code_point(text, begin, n))) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back over at most three continuation bytes to find where the last character starts.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    bool incomplete;
    std::size_t bad;
    const std::size_t n = valid_sequence(text, start, incomplete, bad);
    // The sequence must fill the range up to end exactly. A stray continuation byte or a broken
    // character fails this and stops the trimming, so invalid bytes are kept.
    if (n != end - start || !is_unicode_space(code_point(text, start, n))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string debug_quoted(std::string_view bytes) {
  const std::string text = lossy_utf8(bytes);
  std::string out = "\"";
  // Bytes of 0x80 and above belong to multi-byte characters and pass through unchanged; unsigned
  // char keeps them from comparing as below 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace tamsket
