/*
 * Runs a KeyValueStore on real temporary folders and checks both what its calls return and the
 * exact bytes of store.json, the file that holds all its keys. A test either plants file text with
 * atomic_write and reads it through the store, or writes through the store and compares the result
 * with file_text. Answers follow what the file holds at that moment, so several tests swap its
 * text under a store already built. The two tests at the end start the harness program in a shell
 * under a file size limit, which keeps the limit and its signal away from the test process.
 */
#include "modules/key_value_store.hpp"


#include <signal.h>

#include <gtest/gtest.h>

#include "shell_run.hpp"
#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;

// The result is dereferenced unchecked, so call this only where the file is known to exist.
std::string file_text(const std::filesystem::path& p) { return *read_file(p); }

// What the page sends (as JSON text) and the exact member the file then holds.
struct WrittenCase {
  const char* what;
  const char* sent;
  // Text of the value as it stands one level down: inner lines carry four spaces and the closing
  // bracket two.
  const char* written;
};

TEST(KeyValueStore, WrittenFormKeepsOrderEscapesAndNumberKinds) {
  // Object names sort by byte value, so B (0x42) comes before a (0x61), and é (first byte 0xC3)
  // comes last. Control characters below 0x20 are escaped, while 0x7f goes out as a raw byte.
  // 18446744073709551615 still fits an unsigned 64-bit integer; one more does not and turns into a
  // float.
  const WrittenCase cases[] = {
      {"nested objects sorted at every depth", R"({"y":{"b":[],"a":{}},"x":true})",
       "{\n    \"x\": true,\n    \"y\": {\n      \"a\": {},\n      \"b\": []\n    }\n  }"},
      {"names sorted by bytes", R"({"é":1,"a":2,"B":3,"ab":4})",
       "{\n    \"B\": 3,\n    \"a\": 2,\n    \"ab\": 4,\n    \"é\": 1\n  }"},
      {"control characters", R"("\u0001\b\t\n\f\r\u001f\u007f")", "\"\\u0001\\b\\t\\n\\f\\r\\u001f\x7f\""},
      {"quote, backslash, slash", R"("a\"b\\c/d")", R"("a\"b\\c/d")"},
      {"non-ASCII as is", R"("é✓😀")", "\"é✓😀\""},
      {"whole float stays float", "1.0", "1.0"},
      {"exponent becomes float", "1e2", "100.0"},
      {"fraction", "0.1", "0.1"},
      {"negative zero", "-0.0", "-0.0"},
      {"largest unsigned stays integer", "18446744073709551615", "18446744073709551615"},
      {"smallest signed stays integer", "-9223372036854775808", "-9223372036854775808"},
      {"2^64 becomes float", "18446744073709551616", "1.8446744073709552e+19"},
      {"array one element a line", "[1,[2],null,false]",
       "[\n    1,\n    [\n      2\n    ],\n    null,\n    false\n  ]"},
  };
  for (const auto& c : cases) {
    TempDir t;
    KeyValueStore store(t / "data");
    auto value = parse_json(c.sent);
    ASSERT_TRUE(value) << c.what;
    ASSERT_TRUE(store.set("k", *value)) << c.what;
    // For 1e2 the whole file is an opening brace, the line "k": 100.0 indented by two spaces, and
    // a closing brace with no newline after it.
    const std::string expected = std::string("{\n  \"k\": ") + c.written + "\n}";
    EXPECT_EQ(file_text(store.file()), expected) << c.what;
    // And it reads back as the same value.
    auto back = store.get("k");
    ASSERT_TRUE(back) << c.what;
    EXPECT_EQ(*back, *value) << c.what;
    // Json numbers compare by value across kinds, so 1 and 1.0 are equal; only the type shows that
    // a float stayed a float.
    EXPECT_EQ(back->type(), value->type()) << c.what;
  }
}

TEST(KeyValueStore, ReadsHandWrittenFilesAsTheyParse) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::string> keys;
  };
  // Text that does not parse, or whose top value is not an object, counts as an empty store:
  // keys() succeeds with an empty list.
  const Case cases[] = {
      {"duplicate keeps the last", R"({"a":1,"a":2})", {"a"}},
      {"blank around the object", " \n{\"b\":1}\n\t ", {"b"}},
      {"array", "[1,2]", {}},
      {"bare string", "\"x\"", {}},
      {"broken", "{\"a\":", {}},
      {"trailing text", "{\"a\":1} x", {}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    TempDir t;
    ASSERT_TRUE(atomic_write(t / "store.json", c.file));
    KeyValueStore store(t.path());
    auto keys = store.keys();
    ASSERT_TRUE(keys) << c.what;
    EXPECT_EQ(*keys, c.keys) << c.what;
  }
  TempDir t;
  ASSERT_TRUE(atomic_write(t / "store.json", R"({"a":1,"a":2})"));
  // The key list above cannot tell which duplicate won; the value can.
  EXPECT_EQ(*KeyValueStore(t.path()).get("a"), Json(2));
}

TEST(KeyValueStore, NoFileMeansEmptyAndNothingIsCreated) {
  TempDir t;
  KeyValueStore store(t / "not" / "yet");
  EXPECT_EQ(*store.get("a"), Json(nullptr));
  EXPECT_TRUE(store.keys()->empty());
  EXPECT_EQ(*store.get_theme(), "light");
  EXPECT_EQ(*store.get_all_projects(), Json::array());
  EXPECT_TRUE(store.remove("a"));
  // Checks the outer folder, so it covers the inner one and the file as well.
  EXPECT_FALSE(std::filesystem::exists(t / "not"));
}

TEST(KeyValueStore, FirstWriteCreatesTheFolderAndOneMember) {
  TempDir t;
  KeyValueStore store(t / "fresh" / "data");
  ASSERT_TRUE(store.set("only", Json("v")));
  EXPECT_EQ(file_text(t / "fresh" / "data" / "store.json"), "{\n  \"only\": \"v\"\n}");
}

TEST(KeyValueStore, UnparsableFileIsReplacedByTheNextWrite) {
  TempDir t;
  KeyValueStore store(t.path());
  ASSERT_TRUE(atomic_write(store.file(), "[not an object"));
  ASSERT_TRUE(store.set("n", Json(1)));
  EXPECT_EQ(file_text(store.file()), "{\n  \"n\": 1\n}");
  ASSERT_TRUE(atomic_write(store.file(), "\"text\""));
  // Removing from a file whose top value is a string still succeeds, and leaves an empty object in
  // its place.
  ASSERT_TRUE(store.remove("n"));
  EXPECT_EQ(file_text(store.file()), "{}");
}

TEST(KeyValueStore, RemoveRewritesInTheWrittenForm) {
  TempDir t;
  KeyValueStore store(t.path());
  ASSERT_TRUE(atomic_write(store.file(), R"({"z":{"y":1,"x":2},   "a":[ ]})"));
  // Even when the key is absent, an existing file is rewritten: members are sorted and spacing is
  // made regular.
  ASSERT_TRUE(store.remove("missing"));
  EXPECT_EQ(file_text(store.file()), "{\n  \"a\": [],\n  \"z\": {\n    \"x\": 2,\n    \"y\": 1\n  }\n}");
  ASSERT_TRUE(store.remove("z"));
  EXPECT_EQ(file_text(store.file()), "{\n  \"a\": []\n}");
}

TEST(KeyValueStore, NotUtf8FailsEveryReadAndIsLeftAlone) {
  TempDir t;
  KeyValueStore store(t.path());
  // The byte 0xff cannot occur in UTF-8. Unlike text that merely fails to parse, such a file is
  // never treated as empty, or the next write would wipe it.
  const std::string bad = "{\"a\":\"\xff\"}";
  ASSERT_TRUE(atomic_write(store.file(), bad));
  const std::string text = "stream did not contain valid UTF-8";
  EXPECT_EQ(store.get("a").error().message, text);
  EXPECT_EQ(store.keys().error().message, text);
  // A write has to read the other members first, so it fails with the read's error and replaces
  // nothing.
  EXPECT_EQ(store.set("b", Json(1)).error().message, text);
  EXPECT_EQ(store.remove("a").error().message, text);
  EXPECT_EQ(store.get_all_projects().error().message, text);
  EXPECT_EQ(file_text(store.file()), bad);
}

TEST(KeyValueStore, ReadFailureIsTheSystemText) {
  TempDir t;
  std::filesystem::create_directory(t / "store.json");  // a folder where the file belongs
  KeyValueStore store(t.path());
  EXPECT_EQ(store.get("a").error().message, "Is a directory (os error 21)");
  EXPECT_EQ(store.set("a", Json(1)).error().message, "Is a directory (os error 21)");
}

TEST(KeyValueStore, DataFolderBlockedByAFile) {
  TempDir t;
  ASSERT_TRUE(atomic_write(t / "data", "x"));
  EXPECT_EQ(KeyValueStore(t / "data").set("a", Json(1)).error().message, "File exists (os error 17)");
}

TEST(KeyValueStore, DeepestValueACallCanCarryReadsBack) {
  TempDir t;
  KeyValueStore store(t.path());
  // The value uses the full depth parse_json accepts. Inside the file it sits one level deeper,
  // under the top object, so reading the file back must allow for that extra level.
  std::string text(kMaxJsonDepth, '[');
  text += std::string(kMaxJsonDepth, ']');
  auto value = parse_json(text);
  ASSERT_TRUE(value);
  ASSERT_TRUE(store.set("deep", *value));
  // This write has to read the deep file first. If that read failed to parse, the store would
  // count as empty and "deep" would be lost.
  ASSERT_TRUE(store.set("other", Json(1)));
  EXPECT_EQ(*store.get("deep"), *value);
}

TEST(KeyValueStore, TestDataAndTheme) {
  TempDir t;
  KeyValueStore store(t.path());
  // In turn: a number, a null, no testId, a bare string and an array. Only an object whose testId
  // is a string is accepted.
  for (const char* bad : {R"({"testId":42})", R"({"testId":null})", R"({"x":1})", R"("42")", "[]"}) {
    auto r = store.save_test_data(*parse_json(bad));
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message, "Missing testId in test data") << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(store.file()));
  ASSERT_TRUE(store.save_test_data(*parse_json(R"({"testId":"42","b":1,"a":2})")));
  EXPECT_EQ(store.get_test_data("42")->dump(), R"({"a":2,"b":1,"testId":"42"})");
  EXPECT_EQ(*store.get_test_data("43"), Json(nullptr));

  ASSERT_TRUE(store.set_theme("dark"));
  EXPECT_EQ(*store.get_theme(), "dark");
  // A stored theme that is not a string falls back to "light", just as a missing one does.
  ASSERT_TRUE(store.set("app_theme", Json(5)));
  EXPECT_EQ(*store.get_theme(), "light");
}

TEST(KeyValueStore, ProjectsGroupedByKeyThenName) {
  TempDir t;
  KeyValueStore store(t.path());
  // The member name wins over a "name" inside the project, so "a" is listed as a and not old. "s"
  // is not an object and is left out.
  ASSERT_TRUE(store.set("projects_lang_71", *parse_json(R"({"b":{"code":"B"},"a":{"code":"A","name":"old"},"s":"x"})")));
  ASSERT_TRUE(store.set("projects_lang_1", *parse_json(R"({"z":{"code":"Z"}})")));
  ASSERT_TRUE(store.set("projects_lang_", *parse_json(R"({"p":{"code":"P"}})")));
  // An array under a matching key adds no projects, and the next key lacks the full prefix, so it
  // is not looked at.
  ASSERT_TRUE(store.set("projects_lang_9", *parse_json("[1,2]")));
  ASSERT_TRUE(store.set("projects_lan", *parse_json(R"({"q":{"code":"Q"}})")));
  // Keys go in byte order: the bare prefix, then 1, then 71. Within a key projects go by name,
  // which gives P, Z, A, B.
  EXPECT_EQ(store.get_all_projects()->dump(),
            R"([{"code":"P","name":"p"},{"code":"Z","name":"z"},{"code":"A","name":"a"},{"code":"B","name":"b"}])");
}

// A write that cannot finish (file size limit) must leave the previous file whole.
TEST(KeyValueStore, FailedWriteKeepsThePreviousContents) {
  TempDir t;
  KeyValueStore store(t.path());
  ASSERT_TRUE(store.set("keep", Json("old")));
  const std::string before = file_text(store.file());
  const std::string big(8192, 'x');
  // The ignored signal stays ignored across exec, so the oversized write returns an error to the
  // program instead of killing it.
  auto r = testing::run_shell("trap '' XFSZ; ulimit -f 1; exec " + testing::harness_path() + " --data " +
                              t.path().string() + " store_data " +
                              testing::sh_quote(Json{{"key", "keep"}, {"value", big}}.dump()));
  EXPECT_EQ(r.out, "err File too large (os error 27)\n");
  EXPECT_EQ(file_text(store.file()), before);
  // The single entry allowed is store.json itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 1) << "temp file left behind";
}

// The process dies inside the write (SIGXFSZ at the file size limit): the old file stays
// whole and readable, and the store takes the next write.
TEST(KeyValueStore, CrashDuringAWriteKeepsTheOldFile) {
  TempDir t;
  KeyValueStore store(t.path());
  ASSERT_TRUE(store.set("keep", Json("old")));
  const std::string before = file_text(store.file());
  // The parentheses confine the limit and the death to a subshell, leaving the outer shell alive
  // to print the status. Without the trap, the signal's default action ends the program.
  auto r = testing::run_shell("(ulimit -f 1; exec " + testing::harness_path() + " --data " + t.path().string() +
                              " store_data " +
                              testing::sh_quote(Json{{"key", "big"}, {"value", std::string(8192, 'x')}}.dump()) +
                              "); echo status $?");
  // A shell reports death by a signal as 128 plus its number; where SIGXFSZ is 25 that gives 153.
  EXPECT_EQ(r.out, "status " + std::to_string(128 + SIGXFSZ) + "\n");
  EXPECT_EQ(file_text(store.file()), before);
  EXPECT_EQ(*store.get("keep"), Json("old"));
  ASSERT_TRUE(store.set("after", Json(1)));
  // "big" is missing because its write never took effect.
  EXPECT_EQ(*store.keys(), (std::vector<std::string>{"after", "keep"}));
}

}  // namespace
}  // namespace tamsket
