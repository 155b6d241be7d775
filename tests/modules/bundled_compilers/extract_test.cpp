/*
 * Builds small archives in memory, unpacks them with BundledCompilers::extract_archive and checks
 * what lands on disk, which events are sent and which error texts come back. Most tests go through
 * extract(), which writes the archive at archive_path() and hands back the result together with
 * the paths involved. Tests that need damaged bytes, or that call the ZIP validator alone, write
 * their files themselves. Table-driven loops make a new ToolchainFixture per case, so that the
 * events and folders of one case do not mix with the next.
 */
#include <fstream>

#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/bundled_compilers/archive_builder.hpp"
#include "modules/bundled_compilers/toolchain_fixture.hpp"
#include "support/fs.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The tests in this file put the archive on disk themselves and call extract_archive directly, so
// nothing is fetched from the URL. Only the format and the executable's name differ between calls.
CompilerInfo row(ArchiveFormat format, std::string binary = "node") {
  return CompilerInfo{"node", "http://127.0.0.1:1/unused", std::move(binary), 1024 * 1024, format, ""};
}

// Carries the paths worked out before unpacking, so that a test can look for files after a failure
// as well as after a success.
struct Extraction {
  Result<void> result;
  fs::path archive;
  fs::path install;
  fs::path tmp;
};

// The format both selects the builder and fills the row, so the bytes and the declared kind agree.
// The key names the folders and the binary names the file to look for: key python gives the
// install folder python and the temporary folder python.tmp, while the binary may be python3.
// Whatever a test wants to find in those folders beforehand must be created before this call.
Extraction extract(ToolchainFixture& fx, ArchiveFormat format, const std::vector<ArchiveEntry>& entries,
                   const std::string& key = "node", const std::string& binary = "node") {
  auto bc = fx.bc();
  Extraction x{{}, bc.archive_path(key, format), bc.compilers_dir() / key, bc.compilers_dir() / (key + ".tmp")};
  write_bytes(x.archive, make_archive(format, entries));
  x.result = bc.extract_archive(x.archive, key, row(format, binary));
  return x;
}

// lstat reports on a link itself, not on its target. The mask drops the file type and keeps the
// permission, set-ID and sticky bits. A path that cannot be read gives 0, the same as a file with
// no bits set, so a check for absent bits needs separate proof that the file exists.
mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

constexpr ArchiveFormat kFormats[] = {ArchiveFormat::TarGz, ArchiveFormat::TarXz, ArchiveFormat::Zip};

TEST(Extract, UnpacksEachKindIntoTheInstallFolder) {
  for (auto format : kFormats) {
    SCOPED_TRACE(std::string(archive_extension(format)));
    ToolchainFixture fx;
    // No entry names node-v20/lib or node-v20/lib/deep, so the unpacker has to make the parent
    // folders of a file on its own.
    auto x = extract(fx, format,
                     {dir("node-v20/"), dir("node-v20/bin/"), file("node-v20/bin/node", "#!/bin/sh\necho hi\n", 0755),
                      file("node-v20/lib/deep/readme.txt", "text"), file("node-v20/LICENSE", std::string(100000, 'L'))});
    ASSERT_TRUE(x.result) << x.result.error().message;
    EXPECT_FALSE(fs::exists(x.tmp));
    EXPECT_TRUE(fs::exists(x.archive)) << "the archive stays after success";
    EXPECT_EQ(read_file(x.install / "node-v20/bin/node").value_or(""), "#!/bin/sh\necho hi\n");
    EXPECT_EQ(read_file(x.install / "node-v20/lib/deep/readme.txt").value_or(""), "text");
    EXPECT_EQ(read_file(x.install / "node-v20/LICENSE").value_or("").size(), 100000u);
    // Tar keeps recorded modes; ZIP files get a new file's default mode.
    if (format == ArchiveFormat::Zip) EXPECT_EQ(mode_of(x.install / "node-v20/bin/node") & 0111, 0u);
    else EXPECT_EQ(mode_of(x.install / "node-v20/bin/node"), 0755u);
  }
}

// Each brief reads stage, percent and message. Tar archives go from 70 straight to 82 with nothing
// per file, while ZIP archives are validated first and then report entries between 65 and 82. The
// lists are compared whole, so an added, lost or reordered event fails the test.
TEST(Extract, EventSequencePerKind) {
  {
    ToolchainFixture fx;
    ASSERT_TRUE(extract(fx, ArchiveFormat::TarXz, {file("n/bin/node", "x", 0755)}).result);
    EXPECT_EQ(fx.briefs(), (std::vector<std::string>{
                               "extracting|62|Extracting node (tar.xz)...", "extracting|70|Unpacking node archive...",
                               "extracting|82|Finalizing node extraction...", "extracting|85|Extraction complete for node",
                               "verifying|88|Verifying node binary...", "verifying|92|Finalizing node installation...",
                               "verifying|95|Setting up node environment..."}));
    // The hyphenated event name must carry the same sequence in the same order.
    EXPECT_EQ(fx.briefs(), fx.briefs("compiler-download-progress"));
  }
  {
    ToolchainFixture fx;
    ASSERT_TRUE(extract(fx, ArchiveFormat::Zip, {file("n/bin/node", "x")}).result);
    EXPECT_EQ(fx.briefs(),
              (std::vector<std::string>{
                  "extracting|60|Validating node archive...", "extracting|62|Opening node archive...",
                  "extracting|65|Extracting 1 files from node...", "extracting|82|Extracting node: 100% (1/1)",
                  "extracting|82|Finalizing node extraction...", "extracting|85|Extraction complete for node",
                  "verifying|88|Verifying node binary...", "verifying|92|Finalizing node installation...",
                  "verifying|95|Setting up node environment..."}));
  }
}

// An event goes out for the first entry, when the whole percent changes and at each hundredth
// entry. With 250 entries, entry 2 is still 0% (0.8) and is skipped, entry 3 is 1% (1.2), and the
// percents 0 to 100 give 101 events. With 20000, entry 1 plus 200 hundredths give 201, since the
// percent changes only at multiples of 200. The overall value runs from 65 to 82: 1 of 3 gives 65
// + 17/3, cut to 70.
TEST(Extract, ZipProgressIsThrottled) {
  struct Case {
    int entries;
    std::size_t z3_events;
    std::vector<std::string> first;  // leading Z3 messages
  };
  const Case cases[] = {
      {3, 3, {"extracting|70|Extracting node: 33% (1/3)", "extracting|76|Extracting node: 66% (2/3)",
              "extracting|82|Extracting node: 100% (3/3)"}},
      {250, 101, {"extracting|65|Extracting node: 0% (1/250)", "extracting|65|Extracting node: 1% (3/250)"}},
      {20000, 201, {"extracting|65|Extracting node: 0% (1/20000)", "extracting|65|Extracting node: 0% (100/20000)"}},
  };
  for (const auto& c : cases) {
    ToolchainFixture fx;
    std::vector<ArchiveEntry> entries;
    // The loop makes one entry fewer than the count, and the executable added after it completes
    // the number. Without that executable the extraction would fail.
    for (int i = 1; i < c.entries; ++i) entries.push_back(file("f/" + std::to_string(i), "", 0644, 0));
    entries.push_back(file("f/bin/node", "x", 0644, 0));
    ASSERT_TRUE(extract(fx, ArchiveFormat::Zip, entries).result);
    std::vector<std::string> z3;
    for (const auto& b : fx.briefs())
      if (b.find("Extracting node: ") != std::string::npos) z3.push_back(b);
    EXPECT_EQ(z3.size(), c.z3_events) << c.entries;
    // The second bound keeps a run with too few events from reading past the end of the list.
    for (std::size_t i = 0; i < c.first.size() && i < z3.size(); ++i) EXPECT_EQ(z3[i], c.first[i]) << c.entries;
    EXPECT_EQ(z3.back(), fmt::format("extracting|82|Extracting node: 100% ({}/{})", c.entries, c.entries));
  }
}

TEST(Extract, ZipEntriesWithZstdBzip2DeflateAndStored) {
  ToolchainFixture fx;
  std::string big;
  // Gives the numbers 0, 7919, 5831 and so on, which repeat only after 10007 steps, so the
  // compressors get long text that is not one repeated byte. The largest product, 49999 * 7919,
  // still fits in a 32-bit int.
  for (int i = 0; i < 50000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  // The last argument of file() picks the compression method per entry, so one archive mixes four
  // of them. The node file has no folder entries above it, and pkg/empty exists only as a folder
  // entry, so both ways of making a folder are covered.
  auto x = extract(fx, ArchiveFormat::Zip,
                   {dir("pkg/"), file("pkg/zstd.txt", big, 0644, 93), file("pkg/bzip2.txt", big, 0644, 12),
                    file("pkg/deflate.txt", big, 0644, 8), file("pkg/stored.txt", "plain", 0644, 0),
                    file("pkg/no/folder/entry/node", "bin", 0644, 93), dir("pkg/empty/")});
  ASSERT_TRUE(x.result) << x.result.error().message;
  EXPECT_EQ(read_file(x.install / "pkg/zstd.txt").value_or(""), big);
  EXPECT_EQ(read_file(x.install / "pkg/bzip2.txt").value_or(""), big);
  EXPECT_EQ(read_file(x.install / "pkg/deflate.txt").value_or(""), big);
  EXPECT_EQ(read_file(x.install / "pkg/stored.txt").value_or(""), "plain");
  EXPECT_EQ(read_file(x.install / "pkg/no/folder/entry/node").value_or(""), "bin");
  EXPECT_TRUE(fs::is_directory(x.install / "pkg/empty"));
}

// Entries that lead out of the install folder do not make the extraction fail. Each is dropped or
// ends up inside, and the ordinary executable still arrives, which is why the result must be a
// success before the places outside are searched.
TEST(Extract, HostileEntriesNeverLeaveTheFolder) {
  for (auto format : kFormats) {
    SCOPED_TRACE(std::string(archive_extension(format)));
    ToolchainFixture fx;
    const fs::path data = fx.data();
    // The names cover a plain climb, an absolute path and a climb hidden behind a folder:
    // a/../../escaped-nested goes one level down and two up, so it ends one level above the root.
    std::vector<ArchiveEntry> entries = {
        file("../escaped-dotdot", "x"),
        file("/tmp/tamsket-escaped-absolute-" + std::to_string(::getpid()), "x"),
        file("a/../../escaped-nested", "x"),
        file("ok/bin/node", "#!/bin/sh\n", 0755),
    };
    if (format != ArchiveFormat::Zip) {
      // The link has to come before the file below its name. If it were made, the next entry would
      // be written through it into /etc.
      entries.push_back(symlink("etc-link", "/etc"));
      entries.push_back(file("etc-link/tamsket-escaped", "x"));
      entries.push_back(symlink("up-link", "../.."));
      entries.push_back(file("up-link/escaped-up", "x"));
      entries.push_back(symlink("ok/inner-link", "bin"));  // stays inside: kept
      entries.push_back(file("ok/inner-link/through", "x"));  // but nothing is written through it
      entries.push_back(hardlink("hard-etc", "/etc/hostname"));
      entries.push_back(hardlink("hard-up", "../../outside-original"));
      // A hard link names its target from the archive root, not from its own folder, so this one
      // points at a file already unpacked and is kept.
      entries.push_back(hardlink("ok/hard-inside", "ok/bin/node"));
      entries.push_back(fifo("ok/a-fifo"));
      entries.push_back(file("ok/setuid", "x", 04755));
    } else {
      entries.push_back(symlink("zip-link", "/etc"));
    }
    std::ofstream(data.parent_path() / "outside-original") << "original";
    auto x = extract(fx, format, entries);
    ASSERT_TRUE(x.result) << x.result.error().message;
    // One level above the unpacking folder is the compilers folder, and up-link aims two levels
    // up. Looking in several parent folders catches a file whichever level it was measured from.
    for (const char* name : {"escaped-dotdot", "escaped-nested", "escaped-up"}) {
      EXPECT_FALSE(fs::exists(data / "bundled-compilers" / name)) << name;
      EXPECT_FALSE(fs::exists(data / name)) << name;
      EXPECT_FALSE(fs::exists(data.parent_path() / name)) << name;
    }
    // The process id keeps runs at the same time apart. The name must be built exactly as in the
    // entry list, or the check would look for a file that could not appear.
    EXPECT_FALSE(fs::exists("/tmp/tamsket-escaped-absolute-" + std::to_string(::getpid())));
    EXPECT_FALSE(fs::exists("/etc/tamsket-escaped"));
    EXPECT_EQ(read_file(data.parent_path() / "outside-original").value_or(""), "original");
    EXPECT_TRUE(fs::exists(x.install / "ok/bin/node"));
    // The escaping links are not made; the later entries below their names land in plain folders.
    EXPECT_FALSE(fs::is_symlink(x.install / "etc-link"));
    EXPECT_FALSE(fs::is_symlink(x.install / "up-link"));
    // fs::exists on a path follows links and answers false for a dangling one. symlink_status
    // looks at the name itself, so a link of any kind would be noticed here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(x.install / "zip-link")));
    EXPECT_FALSE(fs::exists(x.install / "hard-etc"));
    EXPECT_FALSE(fs::exists(x.install / "hard-up"));
    if (format != ArchiveFormat::Zip) {
      EXPECT_TRUE(fs::is_symlink(x.install / "ok/inner-link"));
      // inner-link points at bin, so a write through it would have left the file under ok/bin.
      EXPECT_FALSE(fs::exists(x.install / "ok/bin/through"));
      EXPECT_TRUE(fs::exists(x.install / "ok/hard-inside"));
      EXPECT_FALSE(fs::exists(fs::symlink_status(x.install / "ok/a-fifo")));
      EXPECT_EQ(mode_of(x.install / "ok/setuid"), 0755u) << "set-user-ID is masked";
    }
  }
}

// Links that pass a check on their own text but point out through other links: one made
// of a link to the folder itself, and a hard link that moves a deep link up. Neither may
// leave a link pointing outside, and a folder replaced by one keeps its recorded mode and
// time off the folder it points at.
TEST(Extract, LinksThroughOtherLinksNeverPointOutside) {
  struct Case {
    std::string what;
    std::vector<ArchiveEntry> entries;
    // Left empty where a link may still be made; the walk over the finished tree then decides
    // whether its target is acceptable.
    std::vector<std::string> refused;  // links that must not be made
  };
  // In the chained cases, self/.. read as text is the root itself, but following self to the root
  // first and then going up gives the root's parent. In the moved cases, ../.. inside a/b leads to
  // the root, while the same text placed at the root leads two levels above it. The q cases first
  // record a folder with mode 0700, which must not be applied through the link that takes its
  // name.
  const Case cases[] = {
      {"chained", {symlink("self", "."), symlink("up", "self/..")}, {}},
      {"hard link to a deep link", {dir("a/"), dir("a/b/"), symlink("a/b/top", "../.."), hardlink("moved", "a/b/top")},
       {"moved"}},
      {"folder replaced by a chained link", {dir("q/", 0700), symlink("self", "."), symlink("q", "self/..")}, {}},
      {"folder replaced by a moved link",
       {dir("q/", 0700), dir("a/"), dir("a/b/"), symlink("a/b/top", "../.."), hardlink("q", "a/b/top")},
       {"q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolchainFixture fx;
    auto bc = fx.bc();
    const fs::path data = fx.data();
    // Taken before unpacking, because a mode set through an escaping link would change one of
    // these outer folders without leaving any new file to find.
    const mode_t before[] = {mode_of(bc.compilers_dir()), mode_of(data), mode_of(data.parent_path())};
    std::vector<ArchiveEntry> entries = c.entries;
    entries.push_back(file("n/bin/node", "#!/bin/sh\n", 0755));
    auto x = extract(fx, ArchiveFormat::TarGz, entries);
    ASSERT_TRUE(x.result) << x.result.error().message;
    EXPECT_EQ(mode_of(bc.compilers_dir()), before[0]);
    EXPECT_EQ(mode_of(data), before[1]);
    EXPECT_EQ(mode_of(data.parent_path()), before[2]);
    // Link targets are resolved in full below, so the base has to be resolved as well. Otherwise a
    // link in the path to the test folder would make inner targets look foreign.
    const fs::path install = fs::canonical(x.install);
    // The iterator does not descend into linked folders by default, so a link to its own folder
    // cannot make the walk endless.
    for (const auto& e : fs::recursive_directory_iterator(install)) {
      if (!e.is_symlink()) continue;
      std::error_code ec;
      const fs::path to = fs::canonical(e.path(), ec);
      if (ec) continue;  // dangling: names nothing
      // A target equal to the install folder gives ".", which passes; its parent gives "..", which
      // fails. An empty result means that no relative path exists.
      const auto rel = to.lexically_relative(install);
      EXPECT_TRUE(!rel.empty() && *rel.begin() != "..") << e.path() << " -> " << to;
    }
    for (const auto& name : c.refused) EXPECT_FALSE(fs::is_symlink(x.install / name)) << name;
  }
}

// Links inside the folder keep working, written in their plain form; a hard link to a link
// becomes the same link in its new place.
TEST(Extract, InnerLinksAndHardLinksToLinksStayUsable) {
  ToolchainFixture fx;
  auto x = extract(fx, ArchiveFormat::TarGz,
                   {file("n/bin/node", "#!/bin/sh\n", 0755), file("n/lib/libx.so.1", "lib"),
                    symlink("n/lib/libx.so", "./libx.so.1"), file("n/lib/npm/cli.js", "cli"),
                    symlink("n/bin/npm", "../lib/./npm/../npm/cli.js"), symlink("n/bin/nodejs", "node"),
                    hardlink("n/bin/node-again", "n/bin/nodejs")});
  ASSERT_TRUE(x.result) << x.result.error().message;
  EXPECT_EQ(read_file(x.install / "n/lib/libx.so").value_or(""), "lib");
  // The leading ./ is dropped, while in the npm link below, ../lib/./npm/../npm/cli.js shrinks to
  // ../lib/npm/cli.js. The first .. has to stay, since the link sits in n/bin and its target in
  // n/lib.
  EXPECT_EQ(fs::read_symlink(x.install / "n/lib/libx.so"), "libx.so.1");
  EXPECT_EQ(read_file(x.install / "n/bin/npm").value_or(""), "cli");
  EXPECT_EQ(fs::read_symlink(x.install / "n/bin/npm"), "../lib/npm/cli.js");
  EXPECT_TRUE(fs::is_symlink(x.install / "n/bin/node-again"));
  EXPECT_EQ(read_file(x.install / "n/bin/node-again").value_or(""), "#!/bin/sh\n");
}

// The name searched for exists only as a link to python3.11, so a search that accepted regular
// files alone would report the executable as missing.
TEST(Extract, SymlinkedExecutableIsFound) {
  ToolchainFixture fx;
  auto x = extract(fx, ArchiveFormat::TarGz,
                   {file("python/bin/python3.11", "#!/bin/sh\n", 0755), symlink("python/bin/python3", "python3.11")},
                   "python", "python3");
  ASSERT_TRUE(x.result) << x.result.error().message;
  EXPECT_TRUE(fs::is_symlink(x.install / "python/bin/python3"));
}

// The executable is looked for before the old install is replaced. A bad archive therefore costs
// the temporary folder and the archive itself, but leaves the working install as it was.
TEST(Extract, MissingExecutableRemovesEverythingButTheOldInstall) {
  for (auto format : kFormats) {
    SCOPED_TRACE(std::string(archive_extension(format)));
    ToolchainFixture fx;
    auto bc = fx.bc();
    fs::create_directories(bc.compilers_dir() / "node/old/bin");
    std::ofstream(bc.compilers_dir() / "node/old/bin/node") << "old";
    // All three names are near misses: the match is on the whole name, respects case and does not
    // accept an .exe ending.
    auto x = extract(fx, format, {file("n/bin/nodejs", "x"), file("n/bin/Node", "x"), file("n/node.exe", "x")});
    ASSERT_FALSE(x.result);
    EXPECT_EQ(x.result.error().message, "Binary node not found after extraction for node");
    EXPECT_FALSE(fs::exists(x.tmp));
    EXPECT_FALSE(fs::exists(x.archive));
    EXPECT_EQ(read_file(x.install / "old/bin/node").value_or(""), "old");
    EXPECT_EQ(fx.briefs().back(), "error|88|✗ Binary node not found after extraction for node");
  }
}

TEST(Extract, ReplacesTheOldInstallAndAStaleTemporaryFolder) {
  ToolchainFixture fx;
  auto bc = fx.bc();
  fs::create_directories(bc.compilers_dir() / "node/old");
  std::ofstream(bc.compilers_dir() / "node/old/leftover") << "old";
  // Imitates what an interrupted run leaves behind. If it were not cleared before unpacking, the
  // stale folder would move into the new install.
  fs::create_directories(bc.compilers_dir() / "node.tmp/stale");
  std::ofstream(bc.compilers_dir() / "node.tmp/stale/junk") << "junk";
  auto x = extract(fx, ArchiveFormat::TarGz, {file("new/bin/node", "new", 0755)});
  ASSERT_TRUE(x.result) << x.result.error().message;
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(x.install)) top.push_back(e.path().filename());
  // The exact list shows that neither old nor stale survived, and with a single name the order of
  // the directory listing does not matter.
  EXPECT_EQ(top, std::vector<std::string>{"new"});
  EXPECT_FALSE(fs::exists(x.tmp));
}

TEST(Extract, BrokenArchivesAreDeleted) {
  struct Case {
    ArchiveFormat format;
    std::string bytes;
    // The returned error and the last event are worded differently, so each case lists both.
    std::string error;
    std::string last_event;
  };
  // Cutting a valid archive in half leaves its beginning intact, so the failure comes while
  // unpacking and not on the first bytes.
  const auto good_gz = make_tar(false, {file("n/bin/node", std::string(200000, 'x'))});
  const auto good_xz = make_tar(true, {file("n/bin/node", std::string(200000, 'x'))});
  const std::string extraction = "Extraction failed for node. Archive deleted - please retry installation.";
  const std::string zip_error = "Invalid or corrupted ZIP archive for node. Archive deleted - please retry installation.";
  // A gzip tar declared as TarXz must fail, since the declared format decides how the bytes are
  // read. A well-formed ZIP without entries is treated like a damaged one.
  const Case cases[] = {
      {ArchiveFormat::TarGz, good_gz.substr(0, good_gz.size() / 2), extraction,
       "error|60|✗ Extraction failed for node. Archive deleted - please retry."},
      {ArchiveFormat::TarXz, good_xz.substr(0, good_xz.size() / 2), extraction,
       "error|60|✗ Extraction failed for node. Archive deleted - please retry."},
      {ArchiveFormat::TarGz, "not an archive at all", extraction,
       "error|60|✗ Extraction failed for node. Archive deleted - please retry."},
      {ArchiveFormat::TarXz, good_gz, extraction, "error|60|✗ Extraction failed for node. Archive deleted - please retry."},
      {ArchiveFormat::Zip, "PK\3\4 garbage", zip_error,
       "error|60|✗ Corrupted archive detected for node. Please retry installation."},
      {ArchiveFormat::Zip, make_zip({}), zip_error,
       "error|60|✗ Corrupted archive detected for node. Please retry installation."},
  };
  for (const auto& c : cases) {
    ToolchainFixture fx;
    auto bc = fx.bc();
    const auto archive = bc.archive_path("node", c.format);
    write_bytes(archive, c.bytes);
    // Called directly because extract() would build a valid archive of the declared kind.
    auto r = bc.extract_archive(archive, "node", row(c.format));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(bc.compilers_dir() / "node"));
    EXPECT_EQ(fx.briefs().back(), c.last_event);
  }
}

// Checks the validator's own detailed texts, which extract_archive replaces with its general
// message. The local variable dir hides the helper of the same name, so this test cannot build
// folder entries.
TEST(Extract, ZipValidationTexts) {
  TempDir dir;
  write_bytes((dir / "garbage.zip").string(), "this is not a zip");
  write_bytes((dir / "empty.zip").string(), make_zip({}));
  write_bytes((dir / "one.zip").string(), make_zip({file("a", "b")}));
  auto missing = BundledCompilers::validate_zip_archive(dir / "missing.zip");
  EXPECT_EQ(missing.error().message, "Failed to open archive file: No such file or directory (os error 2)");
  auto garbage = BundledCompilers::validate_zip_archive(dir / "garbage.zip");
  EXPECT_TRUE(garbage.error().message.starts_with("Invalid or corrupted ZIP archive: Could not read central directory"))
      << garbage.error().message;
  EXPECT_EQ(BundledCompilers::validate_zip_archive(dir / "empty.zip").error().message, "Empty ZIP archive");
  EXPECT_TRUE(BundledCompilers::validate_zip_archive(dir / "one.zip"));
}

}  // namespace
}  // namespace tamsket
