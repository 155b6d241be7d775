/*
 * Checks the exact JSON of a terminal output for four output types, with key order and escaping.
 */
#include "types/terminal.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(TerminalOutput, WrittenWithKeysInDeclaredOrder) {
  const std::vector<std::pair<OutputType, std::string>> cases = {
      {OutputType::Stdout, "Stdout"}, {OutputType::Stderr, "Stderr"},
      {OutputType::Success, "Success"}, {OutputType::Error, "Error"}};
  for (const auto& [type, name] : cases) {
    // The data holds real CR and LF bytes; the raw literal below expects their backslash escapes.
    TerminalOutput out{"id-1", "a\r\n\"b\"", type};
    EXPECT_EQ(to_json_text(out.to_json()),
              R"({"session_id":"id-1","data":"a\r\n\"b\"","output_type":")" + name + R"("})");
  }
}

}  // namespace
}  // namespace tamsket
