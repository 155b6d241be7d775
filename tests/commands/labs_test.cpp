// The lab commands through the real dispatcher and the harness.
#include "commands/labs.hpp"

#include <array>
#include <cstdio>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "modules/duzivev_labs/lab_fixture.hpp"
#include "testing/command_runner.hpp"
#include "testing/special_files.hpp"
#include "testing/temp_dir.hpp"
#include "local/shell_run.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using duzivev_labs::DuzivevLabs;

// Works on the store held by the runner's own app, so the labs added directly here are the ones
// the commands list and remove.
TEST(LabCommands, ListAndRemove) {
  testing::TempDir t;
  testing::CommandRunner runner(t.path());
  EXPECT_EQ(runner.call("duzivev_lab_list"), CommandResult("[]"));
  // Listing an empty store must not create the key file.
  EXPECT_FALSE(fs::exists(t / ".duzivev_labs.key"));

  auto store = runner.app().state().get<DuzivevLabs>();
  ASSERT_TRUE(store);
  // Lab 9 is added before lab 2, yet the list below is ordered by id. It is given no entry page
  // and is listed with index.html.
  ASSERT_TRUE(testing::put_lab(*store, 9, {{"index.html", {"abc"}}}));
  ASSERT_TRUE(testing::put_lab(*store, 2, {{"a.html", {"z"}}, {"b.js", {"yy"}}}, "a.html"));
  // The sizes count the content: "z" and "yy" make 3 bytes in 2 files for lab 2, and "abc" makes 3
  // bytes in 1 file for lab 9.
  EXPECT_EQ(runner.call("duzivev_lab_list"),
            CommandResult(R"([{"lab_id":2,"name":"Lab 2","entry":"a.html","updated_at":"u","downloaded_at":"d","total_size":3,"file_count":2},)"
                          R"({"lab_id":9,"name":"Lab 9","entry":"index.html","updated_at":"u","downloaded_at":"d","total_size":3,"file_count":1}])"));

  EXPECT_EQ(runner.call("duzivev_lab_remove", {{"labId", 9}}), CommandResult("null"));
  // Removing a lab that is already gone succeeds as well.
  EXPECT_EQ(runner.call("duzivev_lab_remove", {{"labId", 9}}), CommandResult("null"));
  EXPECT_FALSE(fs::exists(store->lab_dir(9)));
  {
    // The guard is kept in a named variable so that it lives through the call; while lab 2 is
    // marked busy, its removal is refused.
    auto guard = store->mark_busy(2);
    EXPECT_EQ(runner.call("duzivev_lab_remove", {{"labId", 2}}), err_text("This lab is downloading"));
  }
  EXPECT_EQ(runner.call("duzivev_lab_remove", Json::object()),
            err_text("invalid args `labId` for command `duzivev_lab_remove`: command duzivev_lab_remove missing "
                     "required key labId"));
  // Only the start of the message is fixed here, not how the number 1.5 is described.
  EXPECT_TRUE(runner.call("duzivev_lab_remove", {{"labId", 1.5}})
                  .error()
                  .starts_with("invalid args `labId` for command `duzivev_lab_remove`: invalid type: "));
}

// Bounded, so that a command that hangs fails its case instead of the whole run.
std::string harness(const std::string& args) {
  // KILL can't be caught or ignored, so even a stuck process ends after 60 seconds, and its
  // missing answer then fails the comparison.
  return tamsket::testing::run_shell("timeout -s KILL 60 " + tamsket::testing::harness_path() + " " + args).out;
}

TEST(LabCommands, ThroughTheHarness) {
  testing::TempDir t;
  const auto d = t.path().string();
  EXPECT_EQ(harness("--data " + d + " duzivev_lab_list '{}'"), "ok []\n");
  EXPECT_TRUE(fs::is_empty(t.path()));
  // The string "7" is not converted to a number.
  EXPECT_EQ(harness("--data " + d + R"( duzivev_lab_remove '{"labId":"7"}')"),
            "err invalid args `labId` for command `duzivev_lab_remove`: invalid type: string \"7\", expected i64\n");
}

// A FIFO (or a socket, or a device) at the labs key file: the listing answers at once with
// the key's error and deletes no lab; a folder there is just as unreadable.
TEST(LabCommands, ASpecialFileAtTheLabsKeyFileAnswersAtOnce) {
  for (auto kind : testing::kSpecialKinds) {
    const std::string what(testing::special_kind_name(kind));
    testing::TempDir t;
    {
      // The inner block ends this store before its key file is replaced, so the harness is the
      // only one using the folder afterwards.
      DuzivevLabs store(t.path());
      ASSERT_TRUE(testing::put_lab(store, 5, {{"index.html", {"abc"}}}));
    }
    const auto key = t / ".duzivev_labs.key";
    // The name has to be free before the special file can be made there.
    fs::remove(key);
    testing::make_special(key, kind);
    // A folder fails with the system's own error, while the other kinds are refused for not being
    // regular files.
    const std::string cause =
        kind == testing::SpecialKind::Folder ? "Is a directory (os error 21)" : "Not a regular file";
    EXPECT_EQ(harness("--data " + t.path().string() + " duzivev_lab_list '{}'"),
              "err Could not read the labs key: " + cause + "\n")
        << what;
    EXPECT_TRUE(testing::special_unchanged(key, kind)) << what;
    // An unreadable key must not be taken for a lost one, so the lab's stored data has to survive
    // the failed listing.
    EXPECT_TRUE(fs::exists(t / "duzivev_labs_v2" / "5" / "index.bin")) << what;
  }
}

}  // namespace
}  // namespace tamsket
