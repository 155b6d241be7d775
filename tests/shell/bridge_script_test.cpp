/*
 * Checks the text protocol between the page and the program: parse_bridge_message turns JSON into
 * a command with optional arguments and bytes, and the reply functions build the JSON that goes
 * back. A message with a wrong secret or shape gives an empty result. An argument nested too deep
 * is treated differently: the message still parses, but carries that argument's key in place of
 * the arguments, and too_deep_text makes the error from it.
 */
#include "shell/bridge_script.hpp"

#include <gtest/gtest.h>

namespace tamsket::shell {
namespace {

const std::string kSecret(64, 'a');

TEST(BridgeMessage, RequiresTheRunSecret) {
  // The last row has the right secret and a command; it is refused because 256 does not fit in a
  // byte.
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  } cases[] = {
      {"good", R"({"secret":")" + kSecret + R"(","cmd":"get_platform","args":{}})", true},
      {"no args", R"({"secret":")" + kSecret + R"(","cmd":"get_platform"})", true},
      {"wrong secret", R"({"secret":")" + std::string(64, 'b') + R"(","cmd":"get_platform","args":{}})", false},
      {"short secret", R"({"secret":"aaaa","cmd":"get_platform","args":{}})", false},
      {"no secret", R"({"cmd":"get_platform","args":{}})", false},
      {"secret not text", R"({"secret":1,"cmd":"get_platform"})", false},
      {"no command", R"({"secret":")" + kSecret + R"("})", false},
      {"not JSON", "get_platform", false},
      {"not an object", "[1,2]", false},
      {"bad bytes", R"({"secret":")" + kSecret + R"(","cmd":"x","bytes":[256]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_bridge_message(c.text, kSecret).has_value(), c.accepted) << c.name;
  EXPECT_FALSE(parse_bridge_message(R"({"secret":"","cmd":"x"})", ""));
}

TEST(BridgeMessage, ArgumentsAndBytes) {
  auto m = parse_bridge_message(R"({"secret":")" + kSecret + R"(","cmd":"get_data","args":{"key":"k"}})", kSecret);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cmd, "get_data");
  ASSERT_TRUE(m->args);
  EXPECT_EQ((*m->args)["key"], "k");
  auto b = parse_bridge_message(R"({"secret":")" + kSecret + R"(","cmd":"x","bytes":[0,255,10]})", kSecret);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->args);
  // The length is given because the data starts with a zero byte, at which the plain C-string
  // constructor would stop.
  EXPECT_EQ(b->bytes, std::string("\x00\xff\n", 3));
}

// For example, nested(3) gives [[[]]], three arrays deep.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A value one level deeper than a call may carry gets an argument error naming its key;
// the refusal of a call without the secret stays whatever its depth.
TEST(BridgeMessage, ArgumentNestedTooDeep) {
  const auto message = [](const std::string& secret, const std::string& cmd, const std::string& args) {
    return R"({"secret":")" + secret + R"(","cmd":")" + cmd + R"(","args":)" + args + "}";
  };
  auto fits = parse_bridge_message(message(kSecret, "store_data", R"({"key":"k","value":)" + nested(kMaxArgumentDepth) + "}"), kSecret);
  ASSERT_TRUE(fits);
  EXPECT_FALSE(fits->too_deep_key);
  ASSERT_TRUE(fits->args);
  EXPECT_EQ((*fits->args)["key"], "k");

  // One level past the limit. The key z after the deep value must not replace the name that is
  // reported.
  auto deep = parse_bridge_message(
      message(kSecret, "store_data", R"({"key":"k","value":)" + nested(kMaxArgumentDepth + 1) + R"(,"z":1})"), kSecret);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->cmd, "store_data");
  EXPECT_EQ(deep->too_deep_key, "value");
  EXPECT_FALSE(deep->args);
  EXPECT_EQ(too_deep_text(*deep),
            "invalid args `value` for command `store_data`: the value is nested more than 126 levels deep");

  // Only the part after the bar names the command in the error, so plugin:sql|execute is reported
  // as execute.
  auto plugin = parse_bridge_message(
      message(kSecret, "plugin:sql|execute", R"({"db":"sqlite:a.db","values":)" + nested(200) + "}"), kSecret);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(too_deep_text(*plugin),
            "invalid args `values` for command `execute`: the value is nested more than 126 levels deep");

  EXPECT_FALSE(parse_bridge_message(message(std::string(64, 'b'), "store_data", R"({"value":)" + nested(300) + "}"), kSecret));
  // Deep outside the arguments: not a message the page's script makes.
  EXPECT_FALSE(parse_bridge_message(R"({"secret":")" + kSecret + R"(","cmd":"x","extra":)" + nested(300) + "}", kSecret));
  // Here the arguments themselves are the deep array, so there is no key to name and the whole
  // message is refused.
  EXPECT_FALSE(parse_bridge_message(message(kSecret, "x", nested(300)), kSecret));
}

TEST(BridgeScript, HoldsTheSecretAndLabel) {
  auto s = bridge_script(kSecret, "main");
  EXPECT_NE(s.find("var secret = \"" + kSecret + "\";"), std::string::npos);
  EXPECT_NE(s.find("var label = \"main\";"), std::string::npos);
  // Neither the secret nor the label holds an @, so one found here could come only from the
  // script's own text.
  EXPECT_EQ(s.find('@'), std::string::npos);
  EXPECT_NE(s.find("__TAMSKET_INTERNALS__"), std::string::npos);
  EXPECT_NE(s.find("__TAMSKET_EVENT_PLUGIN_INTERNALS__"), std::string::npos);
}

TEST(BridgeReply, Shapes) {
  // reply_ok takes JSON that is already serialized, so the quotes come with the argument;
  // reply_err takes plain text and escapes it.
  EXPECT_EQ(reply_ok("\"linux\""), R"({"ok":"linux"})");
  EXPECT_EQ(reply_ok("null"), R"({"ok":null})");
  EXPECT_EQ(reply_err("Command \"x\" not found"), R"({"err":"Command \"x\" not found"})");
}

}  // namespace
}  // namespace tamsket::shell
