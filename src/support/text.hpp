#pragma once
#include <string>
#include <string_view>

namespace tamsket {

// Decodes bytes as UTF-8, replacing each invalid or incomplete sequence with U+FFFD
// (maximal-subpart rule, as WHATWG and most runtimes do).
std::string lossy_utf8(std::string_view bytes);

// Text as a quoted debug string: lossy UTF-8, with quotes, backslashes and control
// characters escaped ("\n", "\u{1b}").
std::string debug_quoted(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// For streamed output: a character split across two reads is held back until it is whole.
class Utf8StreamDecoder {
 public:
  // Returns the text decodable so far; an incomplete tail is kept for the next call.
  std::string feed(std::string_view bytes);
  // End of stream: whatever is left is decoded lossily.
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace tamsket

namespace tamsket {

// UTF-8 text without the Unicode White_Space characters at both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace tamsket
