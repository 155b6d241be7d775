/*
 * Pins how malformed UTF-8 turns into U+FFFD, both in a whole string and in a stream fed piece by
 * piece. Inputs and expected results are spelled as bytes, so they do not hang on the encoding of
 * this source.
 */
#include "support/text.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

const std::string R = "\xEF\xBF\xBD";

TEST(LossyUtf8, ReplacesEachInvalidSequence) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xff", R},
      {"a\x80" "b", "a" + R + "b"},
      {"\xE2\x82", R},                   // truncated 3-byte sequence: one replacement
      {"\xE2\x82" "A", R + "A"},
      {"\xC0\xAF", R + R},               // overlong
      {"\xED\xA0\x80", R + R + R},       // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));
}

TEST(Utf8StreamDecoder, KeepsACharacterSplitAcrossReadsWhole) {
  const std::string smile = "\xF0\x9F\x98\x80";
  // Cuts at 1, 2 and 3 cover each inner boundary of the four-byte character.
  for (std::size_t cut = 1; cut < smile.size(); ++cut) {
    Utf8StreamDecoder d;
    std::string out = d.feed("x" + smile.substr(0, cut));
    out += d.feed(smile.substr(cut) + "y");
    out += d.finish();
    EXPECT_EQ(out, "x" + smile + "y") << cut;
  }
  Utf8StreamDecoder d;
  // E2 82 could still begin a three-byte character, so feed holds it back and returns only the a.
  EXPECT_EQ(d.feed("a\xE2\x82"), "a");
  EXPECT_EQ(d.finish(), R);  // cut off by the end of the stream
  Utf8StreamDecoder bad;
  EXPECT_EQ(bad.feed("\xff" "ok"), R + "ok");  // one bad byte never stops the stream
}

}  // namespace
}  // namespace tamsket
