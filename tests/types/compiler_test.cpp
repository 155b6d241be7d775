/*
 * Pins down the language names and keys, the JSON form of an execution result and the platform
 * info by comparing them with literal values. The language tests walk tables of rows through free
 * functions, and a failed row does not stop the ones after it. No state is shared between the
 * tests, so they can run in any order.
 */
#include "types/compiler.hpp"

#include <gtest/gtest.h>

#include "modules/platform_utils.hpp"

namespace tamsket {
namespace {

TEST(Language, ParsesAcceptedNamesInAnyCase) {
  struct Case {
    const char* text;
    std::optional<Language> lang;
  };
  // Case is ignored but nothing is trimmed or guessed: "JaVa" gives Java, while "python " and
  // "python3" give nullopt, as do the empty string and non-ASCII bytes.
  const std::vector<Case> cases = {
      {"c", Language::C},           {"C", Language::C},
      {"cpp", Language::Cpp},       {"C++", Language::Cpp},         {"CPP", Language::Cpp},
      {"c++", Language::Cpp},       {"java", Language::Java},       {"JaVa", Language::Java},
      {"js", Language::JavaScript}, {"JS", Language::JavaScript},   {"javascript", Language::JavaScript},
      {"php", Language::PHP},       {"python", Language::Python},   {"PYTHONML", Language::PythonML},
      {"pythonml", Language::PythonML},
      {" python", std::nullopt},    {"python ", std::nullopt},      {"python3", std::nullopt},
      {"node", std::nullopt},       {"ts", std::nullopt},           {"", std::nullopt},
      {"c#", std::nullopt},         {"\xC3\x87", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(language_from_str(c.text), c.lang) << c.text;
}

TEST(Language, NamesAndInstallKeys) {
  struct Row {
    Language lang;
    const char* debug;
    const char* key;
    const char* source;
  };
  // Keys are not unique: C and Cpp share gcc, Python and PythonML share python. Java's file name
  // leaves out the id.
  const std::vector<Row> rows = {
      {Language::C, "C", "gcc", "id.c"},
      {Language::Cpp, "Cpp", "gcc", "id.cpp"},
      {Language::Java, "Java", "java", "Main.java"},
      {Language::JavaScript, "JavaScript", "node", "id.js"},
      {Language::PHP, "PHP", "php", "id.php"},
      {Language::Python, "Python", "python", "id.py"},
      {Language::PythonML, "PythonML", "python", "id.py"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(debug_name(r.lang), r.debug);
    EXPECT_EQ(install_key(r.lang), r.key);
    EXPECT_EQ(source_file_name(r.lang, "id"), r.source);
  }
}

TEST(ExecutionResult, AlwaysWritesEveryKeyInOrder) {
  ExecutionResult r{true, "hi\n", std::nullopt, 12};
  EXPECT_EQ(to_json_text(r.to_json()), R"({"success":true,"output":"hi\n","error":null,"execution_time":12})");
  // A default result must still write its unset texts as null, not drop the keys.
  ExecutionResult empty;
  EXPECT_EQ(to_json_text(empty.to_json()), R"({"success":false,"output":null,"error":null,"execution_time":0})");
}

// Holds only for a 64-bit x86 Linux build.
TEST(PlatformInfo, IsFixedForThisBuild) {
  auto p = get_platform_info();
  EXPECT_EQ(p.os, "linux");
  EXPECT_EQ(p.arch, "x64");
  EXPECT_EQ(p.platform_key, "linux-x64");
}

}  // namespace
}  // namespace tamsket
