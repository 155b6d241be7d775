/*
 * Checks how the toolchain store is laid out on disk and how programs are found in it.
 * BundledCompilers::create makes a downloads folder and an install folder under the app's data
 * folder; each install sits in a folder named by its key, with a ".<key>-ready" marker beside it.
 * The search for a program walks an install folder down to a depth limit, and readiness combines
 * that search with the marker. The tests build such trees by hand in temporary folders, and the
 * last two use the generated fake toolchains.
 */
#include "modules/bundled_compilers/bundled_compilers.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "harness/headless_app.hpp"
#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "support/fs.hpp"
#include "support/subprocess.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Makes missing parent folders, replaces the content of an existing file, and adds read, write and
// execute for the owner while leaving other mode bits alone. The stream is a temporary, so the
// file is written and closed before its mode changes.
void touch(const fs::path& p, const std::string& body = "#!/bin/sh\n") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << body;
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

TEST(Store, CreateMakesBothFoldersAndIsIdempotent) {
  TempDir dir;
  HeadlessApp app(dir / "data", dir / "config");
  auto bc = BundledCompilers::create(app);
  ASSERT_TRUE(bc) << bc.error().message;
  EXPECT_EQ(bc->downloads_dir(), dir / "data" / "compiler-downloads");
  EXPECT_EQ(bc->compilers_dir(), dir / "data" / "bundled-compilers");
  EXPECT_TRUE(fs::is_directory(bc->downloads_dir()));
  EXPECT_TRUE(fs::is_directory(bc->compilers_dir()));
  // A file put in between the two calls shows that a second create keeps what the folder already
  // holds.
  touch(bc->downloads_dir() / "keep.tar.gz", "x");
  EXPECT_TRUE(BundledCompilers::create(app));
  EXPECT_TRUE(fs::exists(bc->downloads_dir() / "keep.tar.gz"));
}

TEST(Store, CreateFailsWithTheOsTextWhenAFolderCannotBeMade) {
  TempDir dir;
  // A regular file at the data path makes it impossible to create folders below it, whichever user
  // runs the test.
  std::ofstream(dir / "data") << "a file where the data folder belongs";
  HeadlessApp app(dir / "data", dir / "config");
  auto bc = BundledCompilers::create(app);
  ASSERT_FALSE(bc);
  // The system's text comes first and the number last, in the form "text (os error N)". The number
  // itself is left open here.
  EXPECT_TRUE(bc.error().message.ends_with(")")) << bc.error().message;
  EXPECT_NE(bc.error().message.find("(os error "), std::string::npos) << bc.error().message;

  // compiler-downloads exists as a file: the first creation fails, the second is not tried.
  fs::create_directories(dir / "d2");
  std::ofstream(dir / "d2" / "compiler-downloads") << "x";
  HeadlessApp app2(dir / "d2", dir / "config");
  auto bc2 = BundledCompilers::create(app2);
  ASSERT_FALSE(bc2);
  EXPECT_NE(bc2.error().message.find("(os error "), std::string::npos);
  // The downloads folder is made first, so after its failure no trace of the install folder may
  // exist.
  EXPECT_FALSE(fs::exists(dir / "d2" / "bundled-compilers"));
}

TEST(Store, FindBinaryRecursive) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative paths of regular files
    std::vector<std::string> dirs;   // extra empty folders
    std::string wanted;
    std::optional<std::string> found;  // relative path, or none
  };
  // Together with the start folder these are ten folders to look into, exactly the limit of 10
  // used below. One more folder, "j", puts the file out of reach.
  std::string nine = "a/b/c/d/e/f/g/h/i";  // nine levels below the start folder
  const Case cases[] = {
      {"two levels down", {"top/bin/node"}, {}, "node", "top/bin/node"},
      {"file wins over a deeper one", {"a/b/node", "node"}, {}, "node", "node"},
      {"folder of that name is searched, not answered", {"node/node"}, {}, "node", "node/node"},
      {"folder of that name alone", {}, {"x/node"}, "node", std::nullopt},
      {"case differs", {"bin/Clang"}, {}, "clang", std::nullopt},
      {"extension differs", {"bin/clang.exe"}, {}, "clang", std::nullopt},
      {"nine levels below is found", {nine + "/clang"}, {}, "clang", nine + "/clang"},
      {"ten levels below is not", {nine + "/j/clang"}, {}, "clang", std::nullopt},
      {"empty", {}, {}, "clang", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that files of an earlier case can't be found by a later one.
    TempDir dir;
    for (const auto& f : c.files) touch(dir / f);
    for (const auto& d : c.dirs) fs::create_directories(dir / d);
    // The limit counts the start folder itself: 1 looks only there, 2 also in its direct
    // subfolders.
    auto got = BundledCompilers::find_binary_recursive(dir.path(), c.wanted, 10);
    if (c.found) {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(*got, dir / *c.found) << c.name;
    } else {
      // The text after << is evaluated only when the check fails, which is when there is a path to
      // print. The empty result is therefore not dereferenced.
      EXPECT_FALSE(got) << c.name << ": " << got->string();
    }
  }
  TempDir dir;
  touch(dir / "clang");
  // With 0 not even the start folder is looked into, although the file lies right in it.
  EXPECT_FALSE(BundledCompilers::find_binary_recursive(dir.path(), "clang", 0));
  EXPECT_TRUE(BundledCompilers::find_binary_recursive(dir.path(), "clang", 1));
  // A start folder that doesn't exist gives an empty result, not an exception.
  EXPECT_FALSE(BundledCompilers::find_binary_recursive(dir / "missing", "clang", 10));
}

TEST(Store, LinksAreFoundDanglingOnesToo) {
  TempDir dir;
  touch(dir / "bin" / "python3.11");
  // A relative target is resolved from the folder of the link, so this leads to bin/python3.11.
  // The link itself must be the answer, not the file it leads to.
  fs::create_symlink("python3.11", dir / "bin" / "python3");
  // The target doesn't exist. The search still answers with the link, so a caller can't take a
  // found path as proof that a program is there.
  fs::create_symlink("nowhere", dir / "bin" / "node");
  // A link to a folder is entered.
  touch(dir / "real" / "deep" / "php");
  fs::create_symlink(dir / "real", dir / "linked");
  EXPECT_EQ(BundledCompilers::find_binary_recursive(dir.path(), "python3", 10), dir / "bin" / "python3");
  EXPECT_EQ(BundledCompilers::find_binary_recursive(dir.path(), "node", 10), dir / "bin" / "node");
  auto php = BundledCompilers::find_binary_recursive(dir.path(), "php", 10);
  ASSERT_TRUE(php);
  // The file can be reached as real/deep/php and as linked/deep/php. Directory order is not fixed,
  // so only the name is compared.
  EXPECT_EQ(php->filename(), "php");
}

// Archives can carry folder links that loop back ("self -> ."). Each folder is searched once
// per depth at most, so eight of them cannot make the search run for hours.
TEST(Store, LoopingFolderLinksEndTheSearch) {
  TempDir dir;
  fs::create_directories(dir / "top" / "bin");
  touch(dir / "top" / "bin" / "nodejs");
  // Each of these leads back to the start folder, as do the three "up" links and "root" below. The
  // four alone give 4^9 = 262144 ways to walk nine more levels, so following each path separately
  // would grow out of hand.
  for (int i = 0; i < 4; ++i) fs::create_symlink(".", dir / ("self" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) fs::create_symlink("..", dir / "top" / ("up" + std::to_string(i)));
  fs::create_symlink("../..", dir / "top" / "bin" / "root");

  // A hang would otherwise only end with the test runner; give up waiting instead.
  auto search = [&](std::string name) {
    // The future of a packaged_task doesn't wait in its destructor, unlike one from std::async, so
    // the test can really give up. The name is captured by value because the worker may outlive
    // this call.
    std::packaged_task<std::optional<fs::path>()> task(
        [&dir, name] { return BundledCompilers::find_binary_recursive(dir.path(), name, 10); });
    auto answer = task.get_future();
    std::thread worker(std::move(task));
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Destroying a thread that is still joinable ends the whole program, so it must be let go
      // before returning.
      worker.detach();
      ADD_FAILURE() << "the search for " << name << " did not end";
      // Two layers: the outer optional is empty when time ran out, the inner one is the search's
      // own answer, empty when nothing was found.
      return std::optional<std::optional<fs::path>>();
    }
    worker.join();
    return std::optional<std::optional<fs::path>>(answer.get());
  };
  auto missing = search("node");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing) << (*missing)->string();

  // Found through the real folders, not through a chain of links back to them.
  auto found = search("nodejs");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, dir / "top" / "bin" / "nodejs");

  // A folder first met deep down through a link is searched again when met with more depth
  // left, so a file within reach through the shorter path is still found.
  TempDir deep;
  // Eight levels here; "z" above them makes nine, so clang lies in the deepest folder that a limit
  // of 10 still reaches from the start folder.
  std::string nine = "a/b/c/d/e/f/g/h";
  touch(deep / "z" / nine / "clang");
  fs::create_symlink(deep / "z", deep / "a0");  // listed before or after "z": either way found
  fs::create_directories(deep / "b0" / "c0" / "d0");
  // Entered through this link, "z" is the fifth folder on the path, and the limit runs out at "e",
  // the tenth. If that visit marked the folders as done for good, the shorter way through "z"
  // would find nothing.
  fs::create_symlink(deep / "z", deep / "b0" / "c0" / "d0" / "link");
  auto clang = BundledCompilers::find_binary_recursive(deep.path(), "clang", 10);
  ASSERT_TRUE(clang);
  EXPECT_EQ(clang->filename(), "clang");
}

// An app and a manager on an empty data folder. Members are built in the order written, and each
// needs the one before it: the app takes its paths from the folder, the manager takes the app.
// Dereferencing the result relies on create having succeeded.
class Readiness : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessApp app{dir / "data", dir / "config"};
  BundledCompilers bc = *BundledCompilers::create(app);
  fs::path root() const { return bc.compilers_dir(); }
  // Writes the marker beside the install folder, not inside it: key "node" gives ".node-ready".
  // The folder it goes into already exists because create made it.
  void marker(const std::string& key, const std::string& body = R"({"compiler":"x"})") {
    std::ofstream(root() / ("." + key + "-ready")) << body;
  }
};

// Takes the conditions apart step by step: marker alone, install alone, both, and then the install
// removed while the marker stays.
TEST_F(Readiness, NeedsMarkerFolderAndExecutable) {
  EXPECT_FALSE(bc.is_compiler_ready(Language::JavaScript));
  EXPECT_FALSE(bc.get_compiler_path(Language::JavaScript));

  marker("node");
  EXPECT_FALSE(bc.is_compiler_ready(Language::JavaScript)) << "marker without an install folder";

  fs::remove(root() / ".node-ready");
  touch(root() / "node" / "node-v20" / "bin" / "node");
  EXPECT_FALSE(bc.is_compiler_ready(Language::JavaScript)) << "install without a marker";
  // The path lookup doesn't ask for the marker, so it answers although the compiler doesn't count
  // as ready.
  EXPECT_EQ(bc.get_compiler_path(Language::JavaScript), root() / "node" / "node-v20" / "bin" / "node");

  marker("node", "this is not JSON");
  EXPECT_TRUE(bc.is_compiler_ready(Language::JavaScript)) << "only the marker's presence counts";

  fs::remove(root() / ".node-ready");
  // Takes the place of the marker file removed just before. Only existence is asked for, not the
  // kind of entry.
  fs::create_directory(root() / ".node-ready");
  EXPECT_TRUE(bc.is_compiler_ready(Language::JavaScript)) << "a folder at the marker path counts";

  fs::remove_all(root() / "node");
  EXPECT_FALSE(bc.is_compiler_ready(Language::JavaScript)) << "install folder removed";
}

TEST_F(Readiness, CAndCppShareTheMarkerButNotTheExecutable) {
  marker("gcc");
  // Both languages use the "gcc" folder and marker, but C looks for clang and C++ for clang++.
  // With only clang present, one is ready and the other isn't.
  touch(root() / "gcc" / "llvm" / "bin" / "clang");
  EXPECT_TRUE(bc.is_compiler_ready(Language::C));
  EXPECT_FALSE(bc.is_compiler_ready(Language::Cpp));
  touch(root() / "gcc" / "llvm" / "bin" / "clang++");
  EXPECT_TRUE(bc.is_compiler_ready(Language::Cpp));
}

TEST_F(Readiness, DanglingLinkIsFoundButNotReady) {
  marker("python");
  fs::create_directories(root() / "python" / "bin");
  fs::create_symlink("python3.11", root() / "python" / "bin" / "python3");
  EXPECT_EQ(bc.get_compiler_path(Language::Python), root() / "python" / "bin" / "python3");
  // The lookup accepts the link by name, while readiness also needs its target to exist. Creating
  // python3.11 below is all that changes the answer.
  EXPECT_FALSE(bc.is_compiler_ready(Language::Python));
  touch(root() / "python" / "bin" / "python3.11");
  EXPECT_TRUE(bc.is_compiler_ready(Language::Python));
  // PythonML has no install of its own here; the marker and folder of "python" serve it too.
  EXPECT_TRUE(bc.is_compiler_ready(Language::PythonML));
}

TEST_F(Readiness, JavacIsLookedUpInTheJavaInstall) {
  EXPECT_FALSE(bc.get_javac_path());
  // No marker is written: like the other path lookup, this one needs just the file.
  touch(root() / "java" / "jdk" / "bin" / "javac");
  EXPECT_EQ(bc.get_javac_path(), root() / "java" / "jdk" / "bin" / "javac");
}

TEST(FakeToolchains, EveryLanguageIsReadyAndRuns) {
  TempDir dir;
  // The toolchains are made straight in the folder that the app then uses as its data folder.
  // create comes afterwards and must leave them in place.
  auto made = testing::make_fake_toolchains(dir.path());
  ASSERT_TRUE(made) << made.error().message;
  HeadlessApp app(dir.path(), dir / "config");
  auto bc = BundledCompilers::create(app);
  ASSERT_TRUE(bc);
  for (Language lang : {Language::C, Language::Cpp, Language::Java, Language::JavaScript, Language::PHP,
                        Language::Python, Language::PythonML}) {
    EXPECT_TRUE(bc->is_compiler_ready(lang)) << debug_name(lang);
    auto path = bc->get_compiler_path(lang);
    ASSERT_TRUE(path) << debug_name(lang);
    // Shows that the program was found in the install folder of its own key and not in that of
    // another toolchain.
    EXPECT_TRUE(path->string().starts_with((dir / "bundled-compilers" / install_key(lang)).string()));
  }
  ASSERT_TRUE(bc->get_javac_path());
  auto marker = read_file(bc->ready_marker("node"));
  ASSERT_TRUE(marker);
  // The timestamp differs from run to run, so only the text before and after it is compared.
  EXPECT_TRUE(marker->starts_with(R"({"compiler":"node","timestamp":)")) << *marker;
  EXPECT_TRUE(marker->ends_with(R"(,"version":"1.0"})")) << *marker;

  // The links lead to working programs.
  auto py = subprocess::run({.argv = {bc->get_compiler_path(Language::Python)->string(), "-c", "print(6*7)"}});
  ASSERT_TRUE(py) << py.error().message;
  EXPECT_EQ(py->out, "42\n");
  auto node = subprocess::run({.argv = {bc->get_compiler_path(Language::JavaScript)->string(), "-e",
                                        "console.log(6*7)"}});
  ASSERT_TRUE(node);
  EXPECT_EQ(node->out, "42\n");
}

TEST(FakeToolchains, OnlyAndWithoutMarkers) {
  TempDir dir;
  // The key limits the work to one toolchain, and false leaves out the ready markers. That is why
  // node has a path below but isn't ready, and C has no path at all.
  ASSERT_TRUE(testing::make_fake_toolchains(dir.path(), "node", false));
  HeadlessApp app(dir.path(), dir / "config");
  auto bc = BundledCompilers::create(app);
  EXPECT_TRUE(bc->get_compiler_path(Language::JavaScript));
  EXPECT_FALSE(bc->is_compiler_ready(Language::JavaScript));
  EXPECT_FALSE(bc->get_compiler_path(Language::C));
}

}  // namespace
}  // namespace tamsket
