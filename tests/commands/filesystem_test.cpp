// The file-system commands through the real dispatcher, with the program's folders protected.
#include <gtest/gtest.h>

#include "shell_run.hpp"
#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;
namespace fs = std::filesystem;

// Compared as the whole error text, so a refusal has no "Failed to ..." prefix and no system error
// number.
const std::string kRefusal = "This file belongs to the app and can't be changed from here.";

// One file's life from creation to deletion, followed by the errors. The order matters, because
// the later answers rely on the file being gone and its folder still being there.
TEST(FileSystemCommands, PlainUse) {
  TempDir t;
  CommandRunner runner(t / "data");
  const auto dir = (t / "work" / "a" / "b").string();
  // The parents "work" and "a" don't exist yet, so the command has to create them too. The
  // repeated call shows that an existing folder is not an error.
  EXPECT_EQ(runner.call("create_directory", Json{{"path", dir}}), "null");
  EXPECT_EQ(runner.call("create_directory", Json{{"path", dir}}), "null");
  EXPECT_EQ(runner.call("list_directory", Json{{"path", dir}}), "[]");
  const auto file = dir + "/n.txt";
  EXPECT_EQ(runner.call("write_text_file", Json{{"path", file}, {"contents", "héllo"}}), "null");
  EXPECT_EQ(runner.call("read_text_file", Json{{"path", file}}), "\"héllo\"");
  EXPECT_EQ(runner.call("list_directory", Json{{"path", dir}}), "[\"n.txt\"]");
  EXPECT_EQ(runner.call("file_exists", Json{{"path", file}}), "true");
  EXPECT_EQ(runner.call("delete_file", Json{{"path", file}}), "null");
  EXPECT_EQ(runner.call("file_exists", Json{{"path", file}}), "false");
  // delete_file doesn't remove folders, not even an empty one like this.
  EXPECT_EQ(runner.call("delete_file", Json{{"path", dir}}), err_text("Failed to delete file: Is a directory (os error 21)"));
  // The file was deleted above, so this lists a path that no longer exists.
  EXPECT_EQ(runner.call("list_directory", Json{{"path", file}}),
            err_text("Failed to read directory: No such file or directory (os error 2)"));
  EXPECT_EQ(runner.call("write_text_file", Json{{"path", file}}),
            err_text("invalid args `contents` for command `write_text_file`: command write_text_file missing "
                     "required key contents"));
  EXPECT_EQ(runner.call("file_exists", Json::object()),
            err_text("invalid args `path` for command `file_exists`: command file_exists missing required key path"));
}

TEST(FileSystemCommands, ProtectedFoldersAreRefusedForEveryAccess) {
  TempDir t;
  const auto data = t / "data";
  fs::create_directories(data / "ai" / "inner");
  ASSERT_TRUE(atomic_write(data / "ai" / "key.txt", "secret"));
  // The links give the protected folder, and one inside it, a second name outside the data folder.
  // A check that only compared path text would let them through.
  fs::create_directory_symlink(data / "ai", t / "to-ai");
  fs::create_directory_symlink(data / "ai" / "inner", t / "to-inner");
  CommandRunner runner(data);
  // Covers the folder itself, a file in it, names not yet created, both links and a path that
  // reaches "ai" through "..". In that path "x" doesn't exist, so resolving it can't depend on
  // every part being there. The last folder doesn't exist either.
  const std::string paths[] = {
      (data / "ai").string(),
      (data / "ai" / "key.txt").string(),
      (data / "ai" / "new" / "deeper").string(),
      (t / "to-ai" / "key.txt").string(),
      (t / "to-inner" / "x").string(),
      (data / "x" / ".." / "ai" / "y").string(),
      (data / "placement_duzivev" / "p.json").string(),
  };
  // Every command gives the same refusal for every path, even where it would fail anyway, such as
  // reading a file that isn't there. The protection therefore answers before the file system does.
  for (const auto& p : paths) {
    EXPECT_EQ(runner.call("list_directory", Json{{"path", p}}), err_text(kRefusal)) << p;
    EXPECT_EQ(runner.call("create_directory", Json{{"path", p}}), err_text(kRefusal)) << p;
    EXPECT_EQ(runner.call("delete_file", Json{{"path", p}}), err_text(kRefusal)) << p;
    EXPECT_EQ(runner.call("write_text_file", Json{{"path", p}, {"contents", "x"}}), err_text(kRefusal)) << p;
    EXPECT_EQ(runner.call("read_text_file", Json{{"path", p}}), err_text(kRefusal)) << p;
  }
  // A refusal has to come before any effect: the secret is unchanged and no folder or file was
  // made on the way.
  EXPECT_EQ(*read_file(data / "ai" / "key.txt"), "secret");
  EXPECT_FALSE(fs::exists(data / "ai" / "new"));
  EXPECT_FALSE(fs::exists(data / "ai" / "inner" / "x"));
  EXPECT_FALSE(fs::exists(data / "placement_duzivev"));
  // Existence is answered everywhere; only whole names are protected.
  EXPECT_EQ(runner.call("file_exists", Json{{"path", (data / "ai" / "key.txt").string()}}), "true");
  // "ai2" and "ai-old" only begin with the protected name, so both can be created inside the data
  // folder.
  EXPECT_EQ(runner.call("write_text_file", Json{{"path", (data / "ai2").string()}, {"contents", "x"}}), "null");
  EXPECT_EQ(runner.call("create_directory", Json{{"path", (data / "ai-old" / "x").string()}}), "null");
}

TEST(FileSystemCommands, ReachableThroughTheHarness) {
  TempDir t;
  const std::string h = testing::harness_path() + " --data " + (t / "data").string() + " ";
  const auto file = (t / "f.txt").string();
  // The JSON contains quotes, so sh_quote has to keep it together as one shell argument.
  EXPECT_EQ(testing::run_shell(h + "write_text_file " + testing::sh_quote(Json{{"path", file}, {"contents", "x"}}.dump())).out,
            "ok null\n");
  EXPECT_EQ(testing::run_shell(h + "read_text_file " + testing::sh_quote(Json{{"path", file}}.dump())).out, "ok \"x\"\n");
  // This test never creates the "ai" folder, so the refusal doesn't depend on the test having set
  // it up.
  EXPECT_EQ(testing::run_shell(h + "read_text_file " +
                               testing::sh_quote(Json{{"path", (t / "data" / "ai" / "x").string()}}.dump()))
                .out,
            "err " + kRefusal + "\n");
}

}  // namespace
}  // namespace tamsket
