/*
 * Checks saving files into the user's Downloads folder and showing them there. A wanted name is
 * cleaned and its extension checked, the folder is worked out from user-dirs.dirs or the home
 * folder, and the decoded content goes into the first free name, numbered from (2) up to (9999).
 * Showing a saved file starts an opener program on its folder, provided the file still lies inside
 * Downloads. The tests pass a temporary home in UserDirsEnv, so the real user's folders stay out
 * of it, and a small script stands in for the opener.
 */
#include "modules/downloads.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;

TEST(DownloadFileName, CleansTheWantedName) {
  struct Case {
    std::string wanted, saved;
  };
  const std::string stem200(200, 's');
  std::string two_byte150, two_byte122;
  for (int i = 0; i < 150; ++i) two_byte150 += "é";
  for (int i = 0; i < 122; ++i) two_byte122 += "é";
  // Folders are dropped first, with both kinds of slash. The extension is then trimmed and put in
  // lower case, and in the stem, characters such as ':' and control characters become '-', while
  // blanks and dots at its ends go. An empty stem becomes "download". Only then is the length cut,
  // and the end is trimmed again: 149 letters, a blank and "x" are cut to 150 characters, and the
  // blank now at the end goes too.
  const Case cases[] = {
      {"report.PDF", "report.pdf"},
      {"  report  .Pdf", "report.pdf"},
      {"x. pdf", "x.pdf"},
      {"x.pdf\u3000", "x.pdf"},  // Unicode white space around the extension
      {"../../secret/data.csv", "data.csv"},
      {"a\\b\\data.csv", "data.csv"},
      {".pdf", "download.pdf"},
      {"....pdf", "download.pdf"},
      {"   .pdf", "download.pdf"},
      {"a:b?.png", "a-b-.png"},
      {"r<e>p\"o|r*t.xlsx", "r-e-p-o-r-t.xlsx"},
      {"tab\there.docx", "tab-here.docx"},
      {"del\x7f.pdf", "del-.pdf"},
      {"c1\u0085.pdf", "c1-.pdf"},
      {"..hidden..pdf", "hidden.pdf"},
      {"many.dots.in.name.csv", "many.dots.in.name.csv"},
      {"noël.pdf", "noël.pdf"},
      {"Project Name.ovx", "Project Name.ovx"},
      {"shop_2026-12-16.DB", "shop_2026-12-16.db"},
      {"../labs/resources.zip", "resources.zip"},
      {".zip", "download.zip"},
      {stem200 + ".pdf", std::string(150, 's') + ".pdf"},
      {two_byte150 + ".pdf", two_byte122 + ".pdf"},  // 300 bytes would pass the name limit
      {std::string(149, 's') + " x.pdf", std::string(149, 's') + ".pdf"},  // cut, then trimmed again
      {std::string(149, 's') + "..x.pdf", std::string(149, 's') + ".pdf"},
  };
  for (const auto& c : cases) {
    auto r = download_file_name(c.wanted);
    ASSERT_TRUE(r) << c.wanted << ": " << r.error().message;
    EXPECT_EQ(*r, c.saved) << c.wanted;
  }
  // The part after the last dot of the last path component decides. "x.pdf.exe" and "x.tar.gz"
  // fail on it, "a.pdf/b" and "x/" have no extension left once the folder is dropped, and a blank
  // inside "p df" isn't removed as one around it would be.
  for (const char* refused : {"notes.txt", "archive", "file.", "x.pdf.exe", "x.p df", "x/", "a.pdf/b", "x.PDF\\",
                               "x.sqlite", "x.tar.gz", "x.zip.sh", "x.ovx.html", "x.dbx", "page.html"}) {
    auto r = download_file_name(refused);
    ASSERT_FALSE(r) << refused;
    EXPECT_EQ(r.error().message, "That kind of file can't be saved.") << refused;
  }
}

// Repeats a whole string rather than a char, because the characters used below take several bytes
// each.
std::string times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A stem of many-byte characters is cut at a character boundary, so that the name, and the
// same name with any number added, is one the file system takes (255 bytes).
TEST(DownloadFileName, ALongStemIsCutAtACharacterBoundaryWithinTheNameLimit) {
  struct Case {
    std::string what, wanted, saved;
  };
  // The stem has at most 150 characters and also has to leave room for the extension and the
  // longest number, " (9999)", which is 7 bytes. With ".pdf" that is 255 - 7 - 4 = 244 bytes: 122
  // two-byte characters, or 81 of three bytes (243). 120 of two bytes and an emoji of four make
  // exactly 244, which fits; ".xlsx" leaves only 243, so there the whole emoji goes.
  const Case cases[] = {
      {"ASCII", times("s", 200) + ".xlsx", times("s", 150) + ".xlsx"},
      {"long multi-byte", times("é", 150) + ".pdf", times("é", 122) + ".pdf"},            // 244 bytes
      {"long three-byte", times("\u2713", 150) + ".pdf", times("\u2713", 81) + ".pdf"},  // 243 bytes
      {"emoji at the boundary, fitting", times("é", 120) + "\U0001F600tail.pdf",
       times("é", 120) + "\U0001F600.pdf"},
      {"emoji at the boundary, with a longer extension", times("é", 120) + "\U0001F600tail.xlsx",
       times("é", 120) + ".xlsx"},
      {"emoji only, with a shorter extension", times("\U0001F600", 70) + ".db", times("\U0001F600", 61) + ".db"},
      {"cut, then trimmed again", times("é", 121) + " éé.pdf", times("é", 121) + ".pdf"},
      {"cut, then its dot removed", times("é", 121) + ".éé.pdf", times("é", 121) + ".pdf"},
  };
  for (const auto& c : cases) {
    auto r = download_file_name(c.wanted);
    ASSERT_TRUE(r) << c.what << ": " << r.error().message;
    EXPECT_EQ(*r, c.saved) << c.what;
  }
}

// A temporary home without a configured XDG folder, so Downloads is the default one below it. It
// isn't created here, which lets a test see whether a save made it.
struct Home {
  TempDir t;
  UserDirsEnv env() const { return UserDirsEnv{t.path(), std::nullopt}; }
  std::filesystem::path downloads() const { return t / "Downloads"; }
};

// Makes the parent folders and replaces existing content. Failures to write aren't reported, so a
// test that depends on the file has to check it.
void write_text(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(DownloadsFolder, FromUserDirsOrHome) {
  TempDir t;
  const auto home = t / "home";
  struct Case {
    const char* what;
    std::string dirs;  // user-dirs.dirs under home/.config; empty: no file
    std::filesystem::path expected;
  };
  // An entry counts only when it is quoted and is either absolute or starts with $HOME, and the
  // last one wins. A value that comes down to the home folder itself means the folder is switched
  // off, and then the plain "Downloads" is used, as it is for an entry that is ignored.
  const Case cases[] = {
      {"no file", "", home / "Downloads"},
      {"relative to home", "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n", home / "Dl"},
      {"absolute", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/srv/dl"},
      {"blanks and escapes", "  XDG_DOWNLOAD_DIR = \"$HOME/My \\\"Files\\\"\"\n", home / "My \"Files\""},
      {"last entry counts", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", home / "b"},
      {"home itself is switched off", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home / "Downloads"},
      {"bare $HOME too", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", home / "Downloads"},
      {"not quoted is ignored", "XDG_DOWNLOAD_DIR=$HOME/x\n", home / "Downloads"},
      {"relative without $HOME is ignored", "XDG_DOWNLOAD_DIR=\"x\"\n", home / "Downloads"},
      {"commented out", "#XDG_DOWNLOAD_DIR=\"$HOME/x\"\n", home / "Downloads"},
  };
  for (const auto& c : cases) {
    // Starts each case without the previous user-dirs.dirs, which the "no file" case in particular
    // depends on.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    if (!c.dirs.empty()) write_text(home / ".config" / "user-dirs.dirs", c.dirs);
    auto r = downloads_folder(UserDirsEnv{home, std::nullopt});
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(*r, c.expected) << c.what;
  }
  // XDG_CONFIG_HOME counts only when absolute.
  write_text(t / "cfg" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/from/cfg\"\n");
  EXPECT_EQ(*downloads_folder(UserDirsEnv{home, (t / "cfg").string()}), "/from/cfg");
  // The relative value is ignored and the file under home/.config is read instead. The last case
  // above left only a commented-out entry there, so the default remains.
  EXPECT_EQ(*downloads_folder(UserDirsEnv{home, "cfg"}), home / "Downloads");
  // No home: only an absolute configured folder helps.
  EXPECT_EQ(*downloads_folder(UserDirsEnv{std::nullopt, (t / "cfg").string()}), "/from/cfg");
  EXPECT_EQ(downloads_folder(UserDirsEnv{}).error().message, "There's no Downloads folder on this computer.");
  // Without a home, $HOME can't be filled in, so this entry is of no use and the result is the
  // same error as with no configuration at all.
  write_text(t / "cfg2" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/x\"\n");
  EXPECT_EQ(downloads_folder(UserDirsEnv{std::nullopt, (t / "cfg2").string()}).error().message,
            "There's no Downloads folder on this computer.");
}

TEST(SaveToDownloads, KeepsTheInterfacesOwnKinds) {
  Home h;
  // A project, a database and a resources bundle, each saved twice.
  for (const char* name : {"Project Name.ovx", "shop_2026-12-16.db", "resources.zip"}) {
    // The base64 text stands for four bytes, "PK" followed by 3 and 4, which are compared below.
    // They include control characters, so the content must be written as it is.
    auto first = save_to_downloads(h.env(), name, "UEsDBA==");
    ASSERT_TRUE(first) << name << ": " << first.error().message;
    EXPECT_EQ(*first, (h.downloads() / name).string());
    EXPECT_EQ(*read_file(*first), "PK\x03\x04");
    // The "../" is dropped in cleaning, so this asks for the same name again and has to get a
    // number instead of landing in the parent folder.
    auto second = save_to_downloads(h.env(), std::string("../") + name, "aGk=");
    ASSERT_TRUE(second) << name;
    const std::string n(name);
    const auto dot = n.rfind('.');
    // The number goes before the last dot: "shop_2026-12-16.db" becomes "shop_2026-12-16 (2).db".
    EXPECT_EQ(*second, (h.downloads() / (n.substr(0, dot) + " (2)" + n.substr(dot))).string());
  }
  auto refused = save_to_downloads(h.env(), "shop.sqlite", "aGk=");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "That kind of file can't be saved.");
  EXPECT_FALSE(std::filesystem::exists(h.downloads() / "shop.sqlite"));
}

TEST(SaveToDownloads, WritesUnderFreeNumberedNames) {
  Home h;
  auto first = save_to_downloads(h.env(), "report.pdf", "aGk=");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, (h.downloads() / "report.pdf").string());
  EXPECT_EQ(*read_file(*first), "hi");
  // Takes number 2 from outside, so the next save has to step over it to 3. The check at the end
  // shows that this file was left as it was.
  write_text(h.downloads() / "report (2).pdf", "mine");
  // The blank and the capitals are cleaned away, so this is "report.pdf" once more. Empty text is
  // valid base64 and gives an empty file.
  auto third = save_to_downloads(h.env(), " report.PDF", "");
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, (h.downloads() / "report (3).pdf").string());
  EXPECT_EQ(*read_file(*third), "");
  EXPECT_EQ(*read_file(h.downloads() / "report (2).pdf"), "mine");
}

TEST(SaveToDownloads, LongNamesAreCreatedPlainAndNumbered) {
  Home h;
  for (const std::string& wanted : {times("é", 150) + ".pdf", times("\U0001F600", 70) + ".db",
                                   times("é", 120) + "\U0001F600tail.xlsx"}) {
    auto first = save_to_downloads(h.env(), wanted, "aGk=");
    ASSERT_TRUE(first) << wanted << ": " << first.error().message;
    auto second = save_to_downloads(h.env(), wanted, "aGk=");
    ASSERT_TRUE(second) << wanted << ": " << second.error().message;
    const std::string name = std::filesystem::path(*first).filename().string();
    const auto dot = name.rfind('.');
    // The stem isn't shortened again for the number; the room for it was already kept free when
    // the name was cut.
    EXPECT_EQ(*second, (h.downloads() / (name.substr(0, dot) + " (2)" + name.substr(dot))).string());
    // The highest number fits as well.
    const auto last = h.downloads() / (name.substr(0, dot) + " (9999)" + name.substr(dot));
    // For the first name the sum is 244 + 7 + 4 = 255, exactly the limit.
    EXPECT_LE(last.filename().string().size(), 255u);
    write_text(last, "");
    // write_text doesn't report a failed open, so this is what shows that the file system took the
    // name.
    EXPECT_TRUE(std::filesystem::is_regular_file(last)) << last;
  }
}

TEST(SaveToDownloads, RefusesBadContentBeforeTouchingAnything) {
  // Only strict base64 passes. The list has missing padding, white space, padding in the middle,
  // and a lone character that carries just 6 bits. It also has "-" from the URL alphabet and a
  // whole data URL. "aGl=" differs from the valid "aGk=" in the bits that padding leaves over,
  // which have to be zero.
  for (const char* bad : {"aGk", "aGk=\n", "aG k=", "aGk=aGk=", "aGl=", "a===", "aGk-", "data:application/pdf;base64,aGk="}) {
    Home h;
    auto r = save_to_downloads(h.env(), "x.pdf", bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message, "The file couldn't be saved.") << bad;
    // The content is decoded before the folder is made, so a refused save doesn't leave an empty
    // Downloads folder behind.
    EXPECT_FALSE(std::filesystem::exists(h.downloads())) << bad;
  }
  Home h;
  EXPECT_EQ(save_to_downloads(h.env(), "x.exe", "aGk=").error().message, "That kind of file can't be saved.");
  EXPECT_FALSE(std::filesystem::exists(h.downloads()));
}

TEST(SaveToDownloads, FolderThatCannotBeMade) {
  Home h;
  // A regular file at the path of the folder; the system answers the attempt to create the folder
  // with "File exists".
  write_text(h.downloads(), "a file where the folder belongs");
  EXPECT_EQ(save_to_downloads(h.env(), "x.pdf", "aGk=").error().message,
            "The Downloads folder can't be used: File exists (os error 17)");
}

TEST(SaveToDownloads, AllNumbersTaken) {
  Home h;
  std::filesystem::create_directories(h.downloads());
  write_text(h.downloads() / "report.pdf", "");
  // The plain name and the numbers 2 to 9999 make 9999 files. The count at the end shows that the
  // failed save added none.
  for (int n = 2; n <= 9999; ++n) write_text(h.downloads() / fmt::format("report ({}).pdf", n), "");
  auto r = save_to_downloads(h.env(), "report.pdf", "aGk=");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "The file couldn't be saved: too many with that name.");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.downloads()), {}), 9999);
}

TEST(SaveToDownloads, OtherCreationFailure) {
  Home h;
  // With the folder already there, creating the file is the step that fails.
  std::filesystem::create_directories(h.downloads());
  // No descriptor left for the file: root ignores the folder's modes.
  rlimit old{};
  ::getrlimit(RLIMIT_NOFILE, &old);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  rlimit none = old;
  // Descriptors already open keep working, but opening another one fails with error 24.
  none.rlim_cur = 0;
  ::setrlimit(RLIMIT_NOFILE, &none);
  // The limit is put back before the first check, because a failing ASSERT leaves the test at once
  // and would keep later tests from opening files.
  auto r = save_to_downloads(h.env(), "report.pdf", "aGk=");
  ::setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "The file couldn't be saved: Too many open files (os error 24)");
  EXPECT_TRUE(std::filesystem::is_empty(h.downloads()));
}

TEST(SaveToDownloads, ConcurrentSavesOfOneNameGetTwoFiles) {
  Home h;
  // Two threads don't collide in each run, so the race is repeated, with a new name per round to
  // start from a free one.
  for (int round = 0; round < 20; ++round) {
    std::promise<void> go;
    auto ready = go.get_future().share();
    // Both calls wait on the shared future, so they start at nearly the same moment once the
    // promise is set. Capturing by reference works because both results are fetched before the
    // round ends.
    auto save = [&] {
      ready.wait();
      return save_to_downloads(h.env(), fmt::format("r{}.csv", round), "aGk=");
    };
    // Without the async policy the calls could be put off until get() and run one after the other,
    // which would test nothing.
    auto a = std::async(std::launch::async, save), b = std::async(std::launch::async, save);
    go.set_value();
    auto pa = a.get(), pb = b.get();
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(*pa, *pb);
    // Which of the two gets the plain name is open, so they are compared as a set. Checking for a
    // free name and creating the file in separate steps could give both the same one.
    EXPECT_EQ(std::set<std::string>({*pa, *pb}),
              std::set<std::string>({(h.downloads() / fmt::format("r{}.csv", round)).string(),
                                     (h.downloads() / fmt::format("r{} (2).csv", round)).string()}));
    EXPECT_EQ(*read_file(*pa), "hi");
    EXPECT_EQ(*read_file(*pb), "hi");
  }
}

// An opener stand-in that records its arguments, so the test sees what was started.
struct RecordingOpener {
  TempDir t;
  std::filesystem::path script = t / "opener";
  std::filesystem::path log = t / "log";
  RecordingOpener() {
    // Writes the number of arguments and then each one on its own line. The record is written to a
    // .tmp file and renamed, so the log appears complete or not at all, and a waiting test can't
    // read half of it.
    write_text(script, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > {}.tmp && mv {}.tmp {}\n",
                                   log.string(), log.string(), log.string()));
    // Sets the execute bit, which a newly written file doesn't have.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  // Waits for the child's record; it runs on its own.
  std::optional<std::string> wait_record() const {
    // 3000 rounds of 10 ms, so about 30 seconds at most. An empty result means that no opener
    // finished its record in that time.
    for (int i = 0; i < 3000; ++i) {
      if (auto text = read_file(log)) return *text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
};

// Looks through /proc for a process in state Z, ended but not yet waited for, whose parent is this
// test process.
bool has_zombie_child() {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    // Most entries that aren't processes have no such file, and a process can vanish during the
    // walk; both are skipped.
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may contain blanks and parentheses itself, so the
    // last ')' is the one that ends it. In "12 (a) b) Z 7 ..." the state begins two characters
    // after it, followed by the parent's number.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) == 2 && ppid == ::getpid() && state == 'Z')
      return true;
  }
  return false;
}

TEST(ShowInFolder, StartsTheOpenerOnTheFolderAndReapsIt) {
  Home h;
  RecordingOpener opener;
  auto saved = save_to_downloads(h.env(), "r.pdf", "aGk=");
  ASSERT_TRUE(saved);
  ASSERT_TRUE(show_in_folder(h.env(), *saved, opener.script.string()));
  auto record = opener.wait_record();
  ASSERT_TRUE(record);
  // One argument, the folder and not the file.
  EXPECT_EQ(*record, "1\n" + h.downloads().string() + "\n");
  // The child is reaped without anyone waiting for it.
  bool zombie = true;
  // The record can be there before the script has ended and been reaped, so a zombie seen at first
  // is no failure yet. It must be gone within about 30 seconds.
  for (int i = 0; i < 3000 && zombie; ++i) {
    zombie = has_zombie_child();
    if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(zombie);
}

TEST(ShowInFolder, PathsGivenOtherwiseKeepTheirFolder) {
  Home h;
  RecordingOpener opener;
  ASSERT_TRUE(save_to_downloads(h.env(), "r.pdf", "aGk="));
  std::filesystem::create_directories(h.downloads() / "sub");
  write_text(h.downloads() / "sub" / "-x.pdf", "");
  // Through "..", the folder as written is passed on.
  const auto via_dots = (h.downloads() / "sub" / ".." / "r.pdf").string();
  // "sub/.." is resolved to decide that the file is inside Downloads, but the opener gets the
  // folder in the spelling it was given.
  ASSERT_TRUE(show_in_folder(h.env(), via_dots, opener.script.string()));
  EXPECT_EQ(*opener.wait_record(), "1\n" + (h.downloads() / "sub" / "..").string() + "\n");
  // The old record has to go, or the next wait would return it at once without a new opener having
  // run.
  std::filesystem::remove(opener.log);
  // The Downloads folder itself counts as inside; its parent is what opens.
  ASSERT_TRUE(show_in_folder(h.env(), h.downloads().string(), opener.script.string()));
  EXPECT_EQ(*opener.wait_record(), "1\n" + h.t.path().string() + "\n");
}

TEST(ShowInFolder, RefusesWhatIsNotInTheDownloadsFolder) {
  Home h;
  RecordingOpener opener;
  auto saved = save_to_downloads(h.env(), "r.pdf", "aGk=");
  ASSERT_TRUE(saved);
  write_text(h.t / "outside.pdf", "");
  // Its path begins with the same text as the Downloads folder, so comparing plain strings instead
  // of path components would let it through.
  write_text(h.t / "Downloads-other" / "x.pdf", "");
  // This link inside Downloads leads back to the home folder. "up/outside.pdf" looks as if it were
  // inside but resolves to a file that isn't.
  std::filesystem::create_directory_symlink(h.t.path(), h.downloads() / "up");
  const std::string refused[] = {
      (h.t / "outside.pdf").string(),
      (h.downloads() / ".." / "outside.pdf").string(),
      (h.downloads() / "up" / "outside.pdf").string(),
      (h.t / "Downloads-other" / "x.pdf").string(),
      (h.downloads() / "missing.pdf").string(),
      "",
  };
  for (const auto& path : refused) {
    auto r = show_in_folder(h.env(), path, opener.script.string());
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message, "That file isn't in the Downloads folder any more.") << path;
  }
  std::filesystem::remove(*saved);
  // The path was accepted as a saved file, but it is looked up again at the time of the call, and
  // by now the file is gone.
  EXPECT_EQ(show_in_folder(h.env(), *saved, opener.script.string()).error().message,
            "That file isn't in the Downloads folder any more.");
  // There is no event to wait for when nothing should happen, so an opener started by mistake gets
  // a moment to leave its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(opener.log)) << "an opener was started";
  // Without a home or a configuration there is no folder to compare with, so the error is about
  // the folder and not about the file.
  EXPECT_EQ(show_in_folder(UserDirsEnv{}, "/x").error().message, "There's no Downloads folder on this computer.");
}

TEST(ShowInFolder, OpenerThatCannotStart) {
  Home h;
  auto saved = save_to_downloads(h.env(), "r.pdf", "aGk=");
  ASSERT_TRUE(saved);
  // The opener runs on its own, yet a failure to start it still reaches the caller, with the
  // system's reason in the text.
  EXPECT_EQ(show_in_folder(h.env(), *saved, (h.t / "no-such-opener").string()).error().message,
            "The Downloads folder couldn't be opened: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tamsket
