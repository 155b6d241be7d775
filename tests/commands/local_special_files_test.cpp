// Every local-services command that reads or writes a file, run through the real harness
// with a FIFO, a socket, /dev/zero or a folder where its file belongs: each answers at once
// with its own text, and nothing is written, neither into that thing nor beside it.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/data_url.hpp"
#include "modules/key_value_store.hpp"
#include "modules/user_files.hpp"
#include "shell_run.hpp"
#include "support/fs.hpp"
#include "testing/special_files.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using testing::SpecialKind;

// Every entry below `root`, as relative paths.
std::set<std::string> entries(const fs::path& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    out.insert(fs::relative(it->path(), root).string());
  return out;
}

// The harness's answer for a refused file: the command's lead-in, then the cause.
std::function<std::string(const fs::path&, SpecialKind)> refused(std::string lead_in = "") {
  return [lead_in](const fs::path&, SpecialKind kind) {
    return "err " + lead_in + (kind == SpecialKind::Folder ? "Is a directory (os error 21)" : "Not a regular file");
  };
}

std::function<std::string(const fs::path&, SpecialKind)> answers(std::string line) {
  return [line](const fs::path& root, SpecialKind) { return fmt::format(fmt::runtime(line), root.string()); };
}

struct Case {
  std::string command;
  std::string place;  // where the special file stands, below the test's root
  std::function<Json(const fs::path& target)> args;
  std::function<std::string(const fs::path& root, SpecialKind)> expected;
  std::string saved = {};  // the one file the command may create, below the root
};

TEST(LocalSpecialFiles, EachCommandAnswersAtOnceAndWritesNothing) {
  const auto none = [](const fs::path&) { return Json::object(); };
  const std::string store = "data/store.json";
  const std::vector<Case> cases = {
      {"get_data", store, [](auto&) { return Json{{"key", "k"}}; }, refused()},
      {"store_data", store, [](auto&) { return Json{{"key", "k"}, {"value", 1}}; }, refused()},
      {"delete_data", store, [](auto&) { return Json{{"key", "k"}}; }, refused()},
      {"get_all_keys", store, none, refused()},
      {"get_test_data", store, [](auto&) { return Json{{"testId", "1"}}; }, refused()},
      {"save_test_data", store, [](auto&) { return Json{{"testData", {{"testId", "1"}}}}; }, refused()},
      {"get_theme", store, none, refused()},
      {"set_theme", store, [](auto&) { return Json{{"theme", "dark"}}; }, refused()},
      {"get_all_projects", store, none, refused()},
      {"boot_report", "data/boot-report.log", [](auto&) { return Json{{"line", "x"}}; }, refused()},
      {"read_text_file", "files/notes.txt", [](const fs::path& p) { return Json{{"path", p.string()}}; },
       refused("Failed to read file: ")},
      {"write_text_file", "files/notes.txt",
       [](const fs::path& p) { return Json{{"path", p.string()}, {"contents", "text"}}; },
       refused("Failed to write file: ")},
      {"read_file_as_base64", "files/pic.png", [](const fs::path& p) { return Json{{"filePath", "file://" + p.string()}}; },
       refused()},
      {"get_pdf_base64", "files/doc.pdf", [](const fs::path& p) { return Json{{"path", p.string()}}; }, refused()},
      // The name is taken, so the save takes the next one and leaves the taken one alone.
      {"save_to_downloads", "home/Downloads/report.pdf",
       [](auto&) { return Json{{"fileName", "report.pdf"}, {"base64Data", "aGk="}}; },
       answers("ok \"{}/home/Downloads/report (2).pdf\""), "home/Downloads/report (2).pdf"},
      // A configuration that cannot be read names no folder.
      {"save_to_downloads", "home/.config/user-dirs.dirs",
       [](auto&) { return Json{{"fileName", "r.pdf"}, {"base64Data", "aGk="}}; },
       answers("ok \"{}/home/Downloads/r.pdf\""), "home/Downloads/r.pdf"},
      {"show_in_folder", "home/.config/user-dirs.dirs", [](auto&) { return Json{{"path", "/"}}; },
       answers("err That file isn't in the Downloads folder any more.")},
  };
  for (const auto& c : cases) {
    for (SpecialKind kind : testing::kSpecialKinds) {
      const std::string what = fmt::format("{} with a {} at {}", c.command, testing::special_kind_name(kind), c.place);
      testing::TempDir t;
      const fs::path target = t / c.place;
      for (const char* dir : {"data", "files", "home/Downloads", "home/.config"}) fs::create_directories(t / dir);
      testing::make_special(target, kind);
      // A reader on the FIFO, so that a write that got through would land in it.
      const int reader = kind == SpecialKind::Fifo ? ::open(target.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      auto before = entries(t.path());
      auto r = testing::run_shell(fmt::format("env -u XDG_CONFIG_HOME HOME={} timeout 20 {} --data {} {} {}",
                                              testing::sh_quote((t / "home").string()), testing::harness_path(),
                                              testing::sh_quote((t / "data").string()), c.command,
                                              testing::sh_quote(c.args(target).dump())));
      EXPECT_EQ(r.out, c.expected(t.path(), kind) + "\n") << what;
      EXPECT_TRUE(testing::special_unchanged(target, kind)) << what;
      if (reader >= 0) {
        char b;
        EXPECT_EQ(::read(reader, &b, 1), 0) << what << ": written into the FIFO";
        ::close(reader);
      }
      if (!c.saved.empty()) before.insert(c.saved);
      EXPECT_EQ(entries(t.path()), before) << what;
    }
  }
}

// Files too large for a command are refused with their limit, before they are read whole.
TEST(LocalSpecialFiles, ReadsStopAtEachCommandsLimit) {
  testing::TempDir t;
  const auto sparse = [](const fs::path& p, std::size_t size) {
    fs::create_directories(p.parent_path());
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  };
  sparse(t / "data" / "store.json", kMaxStoreBytes + 1);
  sparse(t / "big.txt", kMaxTextFileBytes + 1);
  sparse(t / "big.png", kMaxDataUrlFileBytes + 1);
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"get_all_keys {}", "err " + file_too_large_text(kMaxStoreBytes)},
      {"store_data " + testing::sh_quote(Json{{"key", "k"}, {"value", 1}}.dump()),
       "err " + file_too_large_text(kMaxStoreBytes)},
      {"read_text_file " + testing::sh_quote(Json{{"path", (t / "big.txt").string()}}.dump()),
       "err Failed to read file: " + file_too_large_text(kMaxTextFileBytes)},
      {"read_file_as_base64 " + testing::sh_quote(Json{{"filePath", (t / "big.png").string()}}.dump()),
       "err " + file_too_large_text(kMaxDataUrlFileBytes)},
  };
  for (const auto& [call, expected] : calls) {
    auto r = testing::run_shell(fmt::format("timeout 20 {} --data {} {}", testing::harness_path(),
                                            testing::sh_quote((t / "data").string()), call));
    EXPECT_EQ(r.out, expected + "\n") << call;
  }
  EXPECT_EQ(fs::file_size(t / "data" / "store.json"), kMaxStoreBytes + 1);
  EXPECT_EQ(entries(t / "data"), std::set<std::string>{"store.json"});
  EXPECT_EQ(file_too_large_text(kMaxStoreBytes), "File is larger than 64 MiB");
}

// The store never writes what it could not read back.
TEST(LocalSpecialFiles, StoreRefusesToGrowPastWhatItCanRead) {
  testing::TempDir t;
  KeyValueStore store(t.path());
  ASSERT_TRUE(store.set("keep", Json("old")));
  auto r = store.set("big", Json(std::string(kMaxStoreBytes, 'x')));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "File is larger than 64 MiB");
  EXPECT_EQ(*store.keys(), std::vector<std::string>{"keep"});
}

}  // namespace
}  // namespace tamsket
