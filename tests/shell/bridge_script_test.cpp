#include "shell/bridge_script.hpp"

#include <gtest/gtest.h>

namespace tamsket::shell {
namespace {

const std::string kSecret(64, 'a');

TEST(BridgeMessage, RequiresTheRunSecret) {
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
  EXPECT_EQ(b->bytes, std::string("\x00\xff\n", 3));
}

TEST(BridgeScript, HoldsTheSecretAndLabel) {
  auto s = bridge_script(kSecret, "main");
  EXPECT_NE(s.find("var secret = \"" + kSecret + "\";"), std::string::npos);
  EXPECT_NE(s.find("var label = \"main\";"), std::string::npos);
  EXPECT_EQ(s.find('@'), std::string::npos);
  EXPECT_NE(s.find("__TAMSKET_INTERNALS__"), std::string::npos);
  EXPECT_NE(s.find("__TAMSKET_EVENT_PLUGIN_INTERNALS__"), std::string::npos);
}

TEST(BridgeReply, Shapes) {
  EXPECT_EQ(reply_ok("\"linux\""), R"({"ok":"linux"})");
  EXPECT_EQ(reply_ok("null"), R"({"ok":null})");
  EXPECT_EQ(reply_err("Command \"x\" not found"), R"({"err":"Command \"x\" not found"})");
}

}  // namespace
}  // namespace tamsket::shell
