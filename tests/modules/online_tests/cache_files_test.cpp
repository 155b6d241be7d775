// The cache-file commands through the real dispatcher, on a real folder.
#include "modules/online_tests/cache_files.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::online_tests {
namespace {

using testing::CommandRunner;
using testing::TempDir;

// Folds both outcomes into one string so a single comparison checks them. The success part is JSON
// text: a loaded v shows as ok "v" in quotes, and no value shows as ok null.
std::string ok_or_err(const CommandResult& r) { return r ? "ok " + *r : "err " + r.error(); }

TEST(CacheFiles, NothingIsCreatedUntilASave) {
  TempDir dir;
  CommandRunner runner(dir.path());
  EXPECT_EQ(ok_or_err(runner.call("get_all_cache_keys")), "ok []");
  // A key that was never saved loads as null, and deleting it succeeds; neither is an error.
  EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", "k"}})), "ok null");
  EXPECT_EQ(ok_or_err(runner.call("delete_cache_file", {{"key", "k"}})), "ok null");
  EXPECT_FALSE(std::filesystem::exists(dir / "cache"));
  EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", "k"}, {"value", "v"}})), "ok null");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "cache"));
}

TEST(CacheFiles, SaveLoadListDelete) {
  TempDir dir;
  CommandRunner runner(dir.path());
  const std::string value = R"({"data":{"é":"\u0000 ✓"},"timestamp":1})";
  EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", "u1-submissions"}, {"value", value}})), "ok null");
  // The file holds the value byte for byte, with no JSON quoting around it.
  EXPECT_EQ(read_file(dir / "cache" / "u1-submissions.json").value_or(""), value);
  auto loaded = runner.call("load_cache_from_file", {{"key", "u1-submissions"}});
  ASSERT_TRUE(loaded);
  // The reply is a JSON string holding the value, so one parse gives back the original text, not
  // the object inside it.
  EXPECT_EQ(Json::parse(*loaded), value);
  // Saved over: the last write wins, and the empty text is a value of its own.
  EXPECT_TRUE(runner.call("save_cache_to_file", {{"key", "u1-submissions"}, {"value", ""}}));
  // An empty file loads as an empty string, which callers can tell from the null of a missing key.
  EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", "u1-submissions"}})), "ok \"\"");
  EXPECT_EQ(ok_or_err(runner.call("get_all_cache_keys")), R"(ok ["u1-submissions"])");
  EXPECT_EQ(ok_or_err(runner.call("delete_cache_file", {{"key", "u1-submissions"}})), "ok null");
  EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", "u1-submissions"}})), "ok null");
  EXPECT_EQ(ok_or_err(runner.call("delete_cache_file", {{"key", "u1-submissions"}})), "ok null");
  // No temporary files are left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "cache"));
}

// Keys up to the longest file name (250 + ".json"), as long user ids make them.
TEST(CacheFiles, LongKeysRoundTrip) {
  TempDir dir;
  CommandRunner runner(dir.path());
  // With .json added the file names are 235, 241 and 255 bytes long, the last being the Linux
  // limit for one name. A temporary name made by lengthening the final name would not fit there.
  for (std::size_t length : {230u, 236u, 250u}) {
    const std::string key(length, 'k');
    SCOPED_TRACE(length);
    EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", key}, {"value", "v"}})), "ok null");
    EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", key}})), "ok \"v\"");
    auto keys = runner.call("get_all_cache_keys");
    ASSERT_TRUE(keys);
    EXPECT_NE(keys->find(key), std::string::npos);
    EXPECT_EQ(ok_or_err(runner.call("delete_cache_file", {{"key", key}})), "ok null");
  }
  // 251 + 5 = 256 bytes, one over the limit, so the system's own error comes through.
  EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", std::string(251, 'k')}, {"value", "v"}})),
            "err Failed to write cache file: File name too long (os error 36)");
}

// What a crash left in the folder goes at the next save once it is old enough.
TEST(CacheFiles, CrashLeftoversAreSweptByTheNextSave) {
  TempDir dir;
  CommandRunner runner(dir.path());
  ASSERT_TRUE(create_dirs(dir / "cache"));
  // These names do not end in .json, so the listings below leave both files out whether or not
  // they have been swept.
  const auto stale = dir / "cache" / ".tmp-0123456789abcdef";
  const auto fresh = dir / "cache" / ".tmp-fedcba9876543210";
  std::ofstream(stale) << std::string(4096, 'x');
  std::ofstream(fresh) << "being written";
  // Only the first file is aged, by two hours; the second keeps its present time, like one that
  // another write is still filling.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  std::filesystem::last_write_time(stale, old);
  EXPECT_EQ(ok_or_err(runner.call("get_all_cache_keys")), "ok []");
  EXPECT_TRUE(std::filesystem::exists(stale));  // reading sweeps nothing
  EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", "k"}, {"value", "v"}})), "ok null");
  EXPECT_FALSE(std::filesystem::exists(stale));
  // A sweep that ignored age could take away the temporary file of a save in progress.
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(ok_or_err(runner.call("get_all_cache_keys")), R"(ok ["k"])");
}

TEST(CacheFiles, ListingTakesOnlyJsonNames) {
  TempDir dir;
  ASSERT_TRUE(create_dirs(dir / "cache" / "school-logos" / "u1"));
  // Listing goes by name and not by type, so this folder shows up as the key "folder".
  ASSERT_TRUE(create_dirs(dir / "cache" / "folder.json"));
  // Exactly one trailing .json is cut: b.json.json gives b.json, and .json gives the empty key.
  // The match is case-sensitive, so c.JSON is out. The name with byte 0xff is not UTF-8 and is
  // skipped without failing the whole listing.
  for (const std::string& name : std::vector<std::string>{"a.json", "b.json.json", ".json", "c.JSON", "d.json.bak", "e", "bad\xff.json"})
    std::ofstream(dir / "cache" / name) << "x";
  CommandRunner runner(dir.path());
  auto r = runner.call("get_all_cache_keys");
  ASSERT_TRUE(r) << r.error();
  auto keys = Json::parse(*r).get<std::vector<std::string>>();
  // Directory order is unspecified, so sort before comparing.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "b.json", "folder"}));
}

TEST(CacheFiles, FailuresCarryTheirLeadIns) {
  TempDir dir;
  {
    // The cache folder is a file.
    std::ofstream(dir / "cache") << "x";
    CommandRunner runner(dir.path());
    // A missing folder lists as empty, but a path that is not a folder is reported.
    EXPECT_EQ(ok_or_err(runner.call("get_all_cache_keys")),
              "err Failed to read cache directory: Not a directory (os error 20)");
    // rfind with position 0 matches only at the start, so this pins the lead-in and leaves the
    // system's wording open.
    EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", "k"}, {"value", "v"}})).rfind(
                  "err Failed to create cache directory: ", 0),
              0u);
    // The plain file has to go before a folder can be made under the same name.
    std::filesystem::remove(dir / "cache");
  }
  ASSERT_TRUE(create_dirs(dir / "cache" / "folder.json"));
  std::ofstream(dir / "cache" / "binary.json") << "\xff\xfe";
  CommandRunner runner(dir.path());
  EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", "binary"}})),
            "err Failed to read cache file: stream did not contain valid UTF-8");
  EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", "folder"}})),
            "err Failed to read cache file: Is a directory (os error 21)");
  // A folder already holds the final name, so the write cannot put its file there and must fail.
  EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", "folder"}, {"value", "v"}})).rfind(
                "err Failed to write cache file: ", 0),
            0u);
  // The folder is empty and could be removed, yet delete takes files only and leaves it in place.
  EXPECT_EQ(ok_or_err(runner.call("delete_cache_file", {{"key", "folder"}})),
            "err Failed to delete cache file: Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "cache" / "folder.json"));
  // A value that is not a text is refused before the body runs.
  EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", "k"}, {"value", Json::object()}})),
            "err invalid args `value` for command `save_cache_to_file`: invalid type: map, expected a string");
}

TEST(CacheFiles, KeysThatAreNotPlainNamesAreRefused) {
  TempDir dir;
  std::ofstream(dir / "outside.json") << "secret";
  ASSERT_TRUE(create_dirs(dir / "cache"));
  CommandRunner runner(dir.path());
  // The explicit length 3 keeps the zero byte and the x after it; built from the bare literal, the
  // key would end at k, which is a valid name.
  for (const std::string& key : {std::string("../outside"), std::string("a/b"), std::string("/etc/passwd"),
                                 std::string("."), std::string(".."), std::string("k\0x", 3)}) {
    SCOPED_TRACE(key);
    const std::string refusal = "err Invalid cache key: it must be a plain file name";
    EXPECT_EQ(ok_or_err(runner.call("load_cache_from_file", {{"key", key}})), refusal);
    EXPECT_EQ(ok_or_err(runner.call("save_cache_to_file", {{"key", key}, {"value", "v"}})), refusal);
    EXPECT_EQ(ok_or_err(runner.call("delete_cache_file", {{"key", key}})), refusal);
  }
  EXPECT_EQ(read_file(dir / "outside.json").value_or(""), "secret");
  // The refused saves left nothing here, not even a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "cache"));
}

}  // namespace
}  // namespace tamsket::online_tests
