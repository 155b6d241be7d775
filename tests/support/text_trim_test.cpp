#include "support/text.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(TrimUnicodeWhitespace, StripsEveryWhiteSpaceCharacterAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},               // no-break space, ideographic space
      {"\xE2\x80\xA8x\xC2\x85", "x"},               // line separator, next line
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},           // zero-width space is not white space
      {"x\xFF ", "x\xFF"},                          // an invalid byte is kept
      {"\xC3\xA9 ", "\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tamsket
