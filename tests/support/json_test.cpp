/*
 * Checks how JSON text is parsed, written and described in error messages. Malformed, too deep or
 * out-of-range input has to come back as an error value, not as an exception or a crash.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(Json, ParseLimitsDepth) {
  // Both texts are balanced, so depth alone decides: 128 nested arrays parse and 129 do not.
  EXPECT_TRUE(parse_json(std::string(128, '[') + std::string(128, ']')));
  auto deep = parse_json(std::string(129, '[') + std::string(129, ']'));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  // Far past the limit must fail cleanly too, not overflow the stack.
  EXPECT_FALSE(parse_json(std::string(1'000'000, '[')));
  EXPECT_FALSE(parse_json("{\"a\":"));
}

TEST(Json, NumberOutOfRangeIsAnErrorNotAThrow) {
  for (const char* text : {"1e99999", "[-1e400]", R"({"a":9999999999999999999099999999999e99099999})"}) {
    auto v = parse_json(text);
    ASSERT_FALSE(v) << text;
    EXPECT_NE(v.error().message.find("number overflow"), std::string::npos) << v.error().message;
  }
}

TEST(Json, UntypedObjectsKeepByteOrderAndNumberKinds) {
  auto v = parse_json(R"({"z":1,"a":[1.0,1e2,-3],"B":null})");
  ASSERT_TRUE(v);
  // Keys come out in byte order, "B" (0x42) before "a" (0x61). 1e2 stays a floating-point number
  // and is written as 100.0, while -3 stays an integer.
  EXPECT_EQ(to_json_text(*v), R"({"B":null,"a":[1.0,100.0,-3],"z":1})");
}

TEST(Json, DescribesValuesLikeTheArgumentErrors) {
  struct Case {
    Json value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {Json(nullptr), "invalid type: null, expected x"},
      {Json(true), "invalid type: boolean `true`, expected x"},
      {Json(-5), "invalid type: integer `-5`, expected x"},
      {Json(7u), "invalid type: integer `7`, expected x"},
      {Json(2.5), "invalid type: floating point `2.5`, expected x"},
      {Json("a\"b"), "invalid type: string \"a\\\"b\", expected x"},
      {Json::array(), "invalid type: sequence, expected x"},
      {Json::object(), "invalid type: map, expected x"},
  };
  for (const auto& c : cases) EXPECT_EQ(invalid_type_text(c.value, "x"), c.text);
}

TEST(Json, InvalidUtf8IsReplacedWhenWritten) {
  // The byte 0xFF can't occur in UTF-8; it becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(to_json_text(Json(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace tamsket
