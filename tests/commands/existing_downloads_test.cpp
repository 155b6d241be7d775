// save_to_downloads and show_in_folder as the page calls them: the real harness with its own
// HOME and XDG_CONFIG_HOME, and the dispatcher running two saves at once.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell_run.hpp"
#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;

// A temporary home with its own download setting. The member order matters: downloads is built
// from t, so t has to be declared first. The downloads folder itself is not created, which lets a
// test see whether a command made it.
struct UserHome {
  TempDir t;
  std::filesystem::path downloads = t / "My Downloads";
  UserHome() {
    std::filesystem::create_directories(t / "cfg");
    // $HOME is written literally, for the reader of this file to resolve. The stream is a
    // temporary, so the text is flushed and the file closed when the statement ends.
    std::ofstream(t / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/My Downloads\"\n";
  }
  // The harness with this user's folders; `extra` goes before the command (e.g. PATH=...).
  testing::ShellRun run(const std::string& command, const Json& args, const std::string& extra = "") const {
    // The assignments apply to this one command only. The folder paths and the JSON are quoted to
    // stay single shell words; extra is left unquoted so that it can act as another assignment.
    return testing::run_shell(fmt::format("HOME={} XDG_CONFIG_HOME={} {} {} --data {} {} {}",
                                          testing::sh_quote(t.path().string()),
                                          testing::sh_quote((t / "cfg").string()), extra, testing::harness_path(),
                                          testing::sh_quote((t / "data").string()), command,
                                          testing::sh_quote(args.dump())));
  }
};

TEST(DownloadCommands, SavesCleanedNamesInTheConfiguredFolder) {
  UserHome u;
  const Json args{{"fileName", "../r<e>port.pdf"}, {"base64Data", "aGk="}};
  // The leading "../" is dropped and "<" and ">" each become "-", so "../r<e>port.pdf" is saved as
  // "r-e-port.pdf". The answer is the full path as a JSON string.
  EXPECT_EQ(u.run("save_to_downloads", args).out, "ok " + Json((u.downloads / "r-e-port.pdf").string()).dump() + "\n");
  // Saving the same name again must not overwrite the first file; the number goes before the
  // extension.
  EXPECT_EQ(u.run("save_to_downloads", args).out,
            "ok " + Json((u.downloads / "r-e-port (2).pdf").string()).dump() + "\n");
  EXPECT_EQ(*read_file(u.downloads / "r-e-port.pdf"), "hi");
  EXPECT_EQ(*read_file(u.downloads / "r-e-port (2).pdf"), "hi");
}

TEST(DownloadCommands, RefusalsLeaveNothingBehind) {
  UserHome u;
  struct Case {
    Json args;
    std::string out;
  };
  // "aGk" lacks its padding and "aG\nk=" has a newline inside, so both are refused as data. The
  // last two rows fail on the arguments: a missing key, then a value of the wrong type.
  const Case cases[] = {
      {Json{{"fileName", "notes.txt"}, {"base64Data", "aGk="}}, "err That kind of file can't be saved.\n"},
      {Json{{"fileName", "a.pdf"}, {"base64Data", "aGk"}}, "err The file couldn't be saved.\n"},
      {Json{{"fileName", "a.pdf"}, {"base64Data", "aG\nk="}}, "err The file couldn't be saved.\n"},
      {Json{{"fileName", "a.pdf"}},
       "err invalid args `base64Data` for command `save_to_downloads`: command save_to_downloads missing required "
       "key base64Data\n"},
      {Json{{"fileName", 5}, {"base64Data", ""}},
       "err invalid args `fileName` for command `save_to_downloads`: invalid type: integer `5`, expected a string\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(u.run("save_to_downloads", c.args).out, c.out) << c.args.dump();
  // Not even the folder may appear, since no case got as far as a save.
  EXPECT_FALSE(std::filesystem::exists(u.downloads));
}

TEST(DownloadCommands, PartialFileIsRemovedWhenTheWriteFails) {
  UserHome u;
  const std::string big(8192, 'A');  // decodes to 6 KiB, past a 1 KiB file size limit
  // A first save without the limit proves that the input is good and creates the folder. Removing
  // its file leaves the folder empty for the final check.
  auto r = u.run("save_to_downloads", Json{{"fileName", "big.pdf"}, {"base64Data", big}}, "");
  ASSERT_EQ(r.out.rfind("ok ", 0), 0u) << r.out;
  std::filesystem::remove(u.downloads / "big.pdf");
  // By default the XFSZ signal would end the process at the limit. With it ignored, the write
  // returns error 27 and the command can clean up and answer. Both the ignored signal and the
  // limit carry over through exec.
  r = testing::run_shell("trap '' XFSZ; ulimit -f 1; " +
                         fmt::format("HOME={} XDG_CONFIG_HOME={} exec {} save_to_downloads {}",
                                     testing::sh_quote(u.t.path().string()), testing::sh_quote((u.t / "cfg").string()),
                                     testing::harness_path(),
                                     testing::sh_quote(Json{{"fileName", "big.pdf"}, {"base64Data", big}}.dump())));
  EXPECT_EQ(r.out, "err The file couldn't be saved: File too large (os error 27)\n");
  // Checking the whole folder also catches a leftover under a temporary name.
  EXPECT_TRUE(std::filesystem::is_empty(u.downloads));
}

TEST(DownloadCommands, ShowInFolderStartsTheDesktopOpener) {
  UserHome u;
  // A recording stand-in for the desktop opener, found the way the real one is. It writes only
  // after the harness has answered and ended: what it opens is the user's, not ended with the app.
  std::filesystem::create_directories(u.t / "bin");
  const auto log = u.t / "opened";
  // The script writes to a .tmp name and then renames it, so the polling loop below never reads a
  // half-written log. "$@" puts each argument on its own line, so an extra one would show.
  std::ofstream(u.t / "bin" / "xdg-open") << fmt::format("#!/bin/sh\nsleep 1\nprintf '%s\\n' \"$@\" > {}.tmp && mv {}.tmp {}\n",
                                                         log.string(), log.string(), log.string());
  std::filesystem::permissions(u.t / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path_env = "PATH=" + testing::sh_quote((u.t / "bin").string() + ":/usr/bin:/bin");
  auto saved = u.run("save_to_downloads", Json{{"fileName", "r.csv"}, {"base64Data", ""}});
  ASSERT_EQ(saved.out.rfind("ok ", 0), 0u);
  const auto file = Json::parse(saved.out.substr(3)).get<std::string>();
  EXPECT_EQ(u.run("show_in_folder", Json{{"path", file}}, path_env).out, "ok null\n");
  std::optional<std::string> opened;
  // Waits at most about 30 seconds, in 3000 steps of 10 ms, and stops at the first log it can
  // read.
  for (int i = 0; i < 3000 && !opened; ++i) {
    if (auto text = read_file(log)) opened = *text;
    if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(opened, u.downloads.string() + "\n");

  // With the old log gone, a log found at the end can only mean that one of the refused calls
  // started the opener.
  std::filesystem::remove(log);
  std::filesystem::remove(file);
  EXPECT_EQ(u.run("show_in_folder", Json{{"path", file}}, path_env).out,
            "err That file isn't in the Downloads folder any more.\n");
  EXPECT_EQ(u.run("show_in_folder", Json{{"path", "/etc/passwd"}}, path_env).out,
            "err That file isn't in the Downloads folder any more.\n");
  // With no opener on PATH the answer is still the one about the file, not one about starting a
  // program.
  EXPECT_EQ(u.run("show_in_folder", Json{{"path", "/x"}}, "PATH=/nonexistent").out,
            "err That file isn't in the Downloads folder any more.\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST(DownloadCommands, TwoSavesMadeTogetherBothAnswer) {
  UserHome u;
  // Set before the runner starts its threads; this test runs in a process of its own.
  ::setenv("HOME", u.t.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (u.t / "cfg").c_str(), 1);
  testing::CommandRunner runner(u.t / "data");
  const Json args{{"fileName", "same.png"}, {"base64Data", "aGk="}};
  // Both saves are started before either answer is awaited, so they can overlap and compete for
  // the same name.
  auto a = runner.start("save_to_downloads", args);
  auto b = runner.start("save_to_downloads", args);
  ASSERT_TRUE(a.get() && b.get());
  // Which save gets the plain name is left open; the two answers only have to differ. get() is
  // called repeatedly on each result, so what start returns must allow that, unlike a plain
  // std::future.
  EXPECT_NE(*a.get(), *b.get());
  EXPECT_EQ(*read_file(u.downloads / "same.png"), "hi");
  EXPECT_EQ(*read_file(u.downloads / "same (2).png"), "hi");
}

}  // namespace
}  // namespace tamsket
