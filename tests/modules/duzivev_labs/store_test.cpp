/*
 * Checks the life of installed labs on disk: cleaning up at start, installing, listing, caching
 * the index, removing and replacing. Each lab is a folder named by its id under duzivev_labs_v2,
 * with a sealed index.bin beside its blobs. An install is prepared in a staging folder and moved
 * into place, then the cached index is replaced. Listing also repairs: it deletes labs whose index
 * is certainly broken, but keeps those that are busy or cannot be read for the moment, and deletes
 * nothing when the key itself fails. The tests often close one store and build another, since a
 * new one has an empty cache and must read the disk.
 */
#include "modules/duzivev_labs/store.hpp"

#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "modules/duzivev_labs/lab_fixture.hpp"
#include "modules/duzivev_labs/log_capture.hpp"
#include "testing/special_files.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::duzivev_labs {
namespace {

namespace fs = std::filesystem;
using testing::put_lab;
using testing::TempDir;

// A failed listing is recorded as a test failure and gives an empty list. The call is not a pure
// read: list() may delete broken labs.
std::vector<std::int64_t> listed_ids(DuzivevLabs& store) {
  auto l = store.list();
  EXPECT_TRUE(l) << l.error().message;
  std::vector<std::int64_t> ids;
  if (l)
    for (const auto& i : *l) ids.push_back(i.lab_id);
  return ids;
}

std::vector<std::string> root_entries(const fs::path& root) {
  std::vector<std::string> names;
  // A directory is read in no fixed order, hence the sort. It goes by text, so "12" comes before
  // "3".
  for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two contents are 9 and 2 bytes, the total of 11 expected in the listing.
const std::map<std::string, testing::LabFile> kFiles = {{"index.html", {"<p>hi</p>"}}, {"a.js", {"1;"}}};

TEST(LabStore, StartUpRemovesLeftoversAndTheLegacyFolder) {
  TempDir t;
  const auto root = t / "duzivev_labs_v2";
  // What counts is the ".staging-" or ".old-" in the name, not a valid id in front of it, so
  // "x.staging-" goes as well. The inner folder makes sure that filled folders are removed too.
  for (const char* d : {"12", "12.staging-0b6c", "12.old-77aa", "x.staging-", "abc"}) fs::create_directories(root / d / "deep");
  ASSERT_TRUE(atomic_write(root / "3.old-file", "f"));
  fs::create_directories(t / "duzivev_labs" / "1");
  // The clean-up happens in the constructor, and it neither needs nor makes a key.
  DuzivevLabs store(t.path());
  EXPECT_EQ(root_entries(root), (std::vector<std::string>{"12", "abc"}));
  EXPECT_TRUE(fs::exists(root / "12" / "deep"));
  EXPECT_FALSE(fs::exists(t / "duzivev_labs"));
  EXPECT_FALSE(fs::exists(t / ".duzivev_labs.key"));
}

TEST(LabStore, NewCreatesNothing) {
  TempDir t;
  DuzivevLabs store(t / "data");
  EXPECT_FALSE(fs::exists(t / "data"));
  EXPECT_EQ(store.lab_dir(7), t / "data" / "duzivev_labs_v2" / "7");
  // The path is only put together here; the id is not checked.
  EXPECT_EQ(store.lab_dir(-3), t / "data" / "duzivev_labs_v2" / "-3");
}

TEST(LabStore, ListingWithoutLabsNeverMakesTheKey) {
  TempDir t;
  {
    DuzivevLabs store(t.path());
    EXPECT_TRUE(listed_ids(store).empty());
  }
  const auto root = t / "duzivev_labs_v2";
  // None of these is the plain name of a positive id. With no lab to open, the listing has no
  // reason to touch the key.
  for (const char* d : {"abc", "0", "-4", "7a"}) fs::create_directories(root / d);
  // The name would do as an id, but a lab has to be a folder.
  ASSERT_TRUE(atomic_write(root / "9", "plain file"));
  DuzivevLabs store(t.path());
  EXPECT_TRUE(listed_ids(store).empty());
  EXPECT_FALSE(fs::exists(t / ".duzivev_labs.key"));
  EXPECT_EQ(root_entries(root), (std::vector<std::string>{"-4", "0", "7a", "9", "abc"}));
}

TEST(LabStore, InstallsListsSortedAndServesIndexFromCache) {
  TempDir t;
  DuzivevLabs store(t.path());
  for (std::int64_t id : {12, 3, 7}) ASSERT_TRUE(put_lab(store, id, kFiles));
  // A lab without files can be installed by this route; validate, which refuses an empty list, is
  // not part of it.
  ASSERT_TRUE(put_lab(store, 20, {}, "index.html"));
  auto l = store.list();
  ASSERT_TRUE(l) << l.error().message;
  ASSERT_EQ(l->size(), 4u);
  EXPECT_EQ((*l)[0].lab_id, 3);
  EXPECT_EQ((*l)[1].lab_id, 7);
  EXPECT_EQ((*l)[2].lab_id, 12);
  EXPECT_EQ((*l)[0].total_size, 11u);
  EXPECT_EQ((*l)[0].file_count, 2u);
  EXPECT_EQ((*l)[3].total_size, 0u);
  EXPECT_EQ((*l)[3].file_count, 0u);
  // No staging folder is left after the installs.
  EXPECT_EQ(root_entries(store.labs_root()), (std::vector<std::string>{"12", "20", "3", "7"}));

  // The cache answers without the file; a fresh store reads it from disk.
  auto a = store.index(3);
  fs::remove(store.lab_dir(3) / "index.bin");
  auto b = store.index(3);
  ASSERT_TRUE(a && b);
  // The same object, not an equal copy, so the second call did not go to the disk.
  EXPECT_EQ(a.get(), b.get());
  DuzivevLabs fresh(t.path());
  auto c = fresh.index(7);
  ASSERT_TRUE(c);
  // Compares what was read from disk with what the installing store has cached, so the sealed form
  // must keep every field that the comparison covers.
  EXPECT_EQ(*c, *store.index(7));
  EXPECT_EQ(c->files.at("index.html").md5, md5_hex("<p>hi</p>"));
  // The index of lab 3 was deleted above, and this store has no cached copy to fall back on.
  EXPECT_FALSE(fresh.index(3));
  EXPECT_FALSE(fresh.index(99));
}

TEST(LabStore, OtherEntriesOfTheRootAreLeftAloneAndIdsCountOnce) {
  TempDir t;
  {
    DuzivevLabs first(t.path());
    ASSERT_TRUE(put_lab(first, 7, kFiles));
  }
  DuzivevLabs store(t.path());
  const auto root = store.labs_root();
  // "+7" and "007" read as 7 when parsed, but are not how the store names a folder, so lab 7 is
  // listed once. "5.staging-1" appears after the constructor ran, and listing does not sweep it
  // up.
  for (const char* d : {"abc", "0", "-4", "+7", "007", "5.staging-1"}) fs::create_directories(root / d);
  ASSERT_TRUE(atomic_write(root / "9", "plain file"));
  EXPECT_EQ(listed_ids(store), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(root_entries(root), (std::vector<std::string>{"+7", "-4", "0", "007", "5.staging-1", "7", "9", "abc"}));
}

TEST(LabStore, ListingDeletesBrokenLabsUnlessBusy) {
  TempDir t;
  TempDir other;
  {
    DuzivevLabs first(t.path());
    for (std::int64_t id = 1; id <= 7; ++id) ASSERT_TRUE(put_lab(first, id, kFiles));
    DuzivevLabs foreign(other.path());
    ASSERT_TRUE(put_lab(foreign, 4, kFiles));
  }
  const auto root = t / "duzivev_labs_v2";
  auto index_of = [&](int id) { return root / std::to_string(id) / "index.bin"; };
  fs::remove(index_of(2));                                             // missing
  // Below the 28 bytes of nonce and tag, so it is reported as truncated.
  fs::resize_file(index_of(3), 10);                                    // truncated
  // The id and so the associated text are right here; the key alone is wrong.
  fs::copy_file(other / "duzivev_labs_v2" / "4" / "index.bin", index_of(4),
                fs::copy_options::overwrite_existing);                 // sealed under another key
  // The key is right here, but the text was sealed as "ovxlab/1#index" and is opened as
  // "ovxlab/5#index".
  fs::copy_file(index_of(1), index_of(5), fs::copy_options::overwrite_existing);  // another lab's
  {
    auto bytes = *read_file(index_of(6));
    // Byte 20 lies behind the 12-byte nonce, in the ciphertext.
    bytes[20] = static_cast<char>(bytes[20] ^ 0x40);  // damaged
    ASSERT_TRUE(atomic_write(index_of(6), bytes));
  }
  fs::remove(index_of(7));  // broken but downloading

  testing::LogCapture logs;
  DuzivevLabs store(t.path());
  // Held until the end of the test, so lab 7 counts as downloading during the listing.
  auto busy = store.mark_busy(7);
  ASSERT_TRUE(busy);
  EXPECT_EQ(listed_ids(store), (std::vector<std::int64_t>{1}));
  // Lab 7 is as broken as lab 2 but stays, because a download may be about to replace it. It is
  // still not listed.
  EXPECT_EQ(root_entries(root), (std::vector<std::string>{"1", "7"}));
  auto w = logs.warnings();
  EXPECT_NE(std::find(w.begin(), w.end(), "[offline labs] lab 5: Lab file failed to decrypt"), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(), "[offline labs] lab 3: Lab file is truncated"), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(),
                      "[offline labs] lab 2: Lab index unreadable: No such file or directory (os error 2)"),
            w.end());
}

TEST(LabStore, ABrokenIndexIsReportedOnEveryReadAndNeverCached) {
  TempDir t;
  {
    DuzivevLabs first(t.path());
    ASSERT_TRUE(put_lab(first, 8, kFiles));
  }
  // 40 bytes are enough for a nonce and a tag, so the failure comes from decryption.
  ASSERT_TRUE(atomic_write(t / "duzivev_labs_v2" / "8" / "index.bin", std::string(40, 'x')));
  testing::LogCapture logs;
  DuzivevLabs store(t.path());
  EXPECT_FALSE(store.index(8));
  EXPECT_FALSE(store.index(8));
  // One warning for each call: a failure is not remembered, so an index that is repaired later can
  // be read.
  EXPECT_EQ(logs.warnings(), (std::vector<std::string>(2, "[offline labs] lab 8: Lab file failed to decrypt")));
  EXPECT_TRUE(fs::exists(store.lab_dir(8)));  // only the listing cleans up
}

TEST(LabStore, AnIndexThatCannotBeReadRightNowKeepsTheLab) {
  TempDir t;
  {
    DuzivevLabs first(t.path());
    ASSERT_TRUE(put_lab(first, 9, kFiles));
  }
  // A socket where the index belongs: the open fails without saying the index is gone.
  const auto index = t / "duzivev_labs_v2" / "9" / "index.bin";
  const auto saved = *read_file(index);
  fs::remove(index);
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address structure holds a short, fixed array, so the length is checked before the copy.
  ASSERT_LT(index.string().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, index.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  DuzivevLabs store(t.path());
  EXPECT_TRUE(listed_ids(store).empty());
  ::close(s);
  EXPECT_TRUE(fs::exists(store.lab_dir(9)));
  // Closing the socket does not remove its file.
  fs::remove(index);
  ASSERT_TRUE(atomic_write(index, saved));
  // The same store finds the lab again, so the earlier failure left nothing behind.
  EXPECT_EQ(listed_ids(store), (std::vector<std::int64_t>{9}));
}

// What may stand where the index belongs: the listing (a quick command, on the window's
// thread) answers at once, never blocking on a FIFO nor reading a device without end.
TEST(LabStore, ASpecialFileWhereTheIndexBelongsAnswersAtOnce) {
  struct Case {
    testing::SpecialKind kind;
    bool kept;  // a folder is certainly no index; the others may be a passing state
    std::string reason;
  };
  const std::vector<Case> cases = {
      {testing::SpecialKind::Fifo, true, "Not a regular file"},
      {testing::SpecialKind::Device, true, "Not a regular file"},
      {testing::SpecialKind::Socket, true, "Not a regular file"},
      {testing::SpecialKind::Folder, false, "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    const std::string what(testing::special_kind_name(c.kind));
    TempDir t;
    {
      DuzivevLabs first(t.path());
      ASSERT_TRUE(put_lab(first, 3, kFiles));
      ASSERT_TRUE(put_lab(first, 4, kFiles));
    }
    const auto index = t / "duzivev_labs_v2" / "4" / "index.bin";
    fs::remove(index);
    testing::make_special(index, c.kind);

    testing::LogCapture logs;
    // Leaked when it hangs: the thread may still be using it.
    auto* store = new DuzivevLabs(t.path());
    auto listed = std::make_shared<std::promise<std::vector<std::int64_t>>>();
    auto answer = listed->get_future();
    std::thread([store, listed] { listed->set_value(listed_ids(*store)); }).detach();
    // The wait is what catches a blocked open or an endless read. On a timeout the test ends here,
    // before the store is deleted.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(1)), std::future_status::ready) << what;
    delete store;
    EXPECT_EQ(answer.get(), (std::vector<std::int64_t>{3})) << what;
    // A folder can never turn into an index, so that lab is deleted; the other kinds keep theirs.
    EXPECT_EQ(fs::exists(t / "duzivev_labs_v2" / "4"), c.kept) << what;
    if (c.kept) {
      EXPECT_TRUE(testing::special_unchanged(index, c.kind)) << what;
    }
    auto w = logs.warnings();
    EXPECT_NE(std::find(w.begin(), w.end(), "[offline labs] lab 4: Lab index unreadable: " + c.reason), w.end())
        << what << ": " << ::testing::PrintToString(w);
  }
}

TEST(LabStore, KeyTroubleFailsTheListingAndDeletesNothing) {
  TempDir t;
  {
    DuzivevLabs first(t.path());
    ASSERT_TRUE(put_lab(first, 4, kFiles));
  }
  fs::remove(t / ".duzivev_labs.key");
  fs::create_directories(t / ".duzivev_labs.key");
  {
    // A store keeps its failed set-up, so this one lives in its own scope and the second trouble
    // gets a new store.
    DuzivevLabs store(t.path());
    auto l = store.list();
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().message, "Could not read the labs key: Is a directory (os error 21)");
    EXPECT_TRUE(fs::exists(store.lab_dir(4) / "index.bin"));
  }
  // With nothing at this path the store has to write a new key, which the file-size limit below
  // prevents.
  fs::remove(t / ".duzivev_labs.key");
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit zero = old;
  zero.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &zero);
  DuzivevLabs store(t.path());
  auto l = store.list();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().message, "Could not store the labs key: File too large (os error 27)");
  // The limit is lifted by now, yet the store repeats its first error.
  EXPECT_EQ(store.list().error().message, l.error().message);
  // Without a key no index can be judged, so a lab that cannot be opened must not be taken for a
  // broken one.
  EXPECT_TRUE(fs::exists(store.lab_dir(4) / "index.bin"));
}

TEST(LabStore, RemoveAndBusy) {
  TempDir t;
  DuzivevLabs store(t.path());
  // Removing a lab that is not there succeeds, so a caller need not look first.
  EXPECT_TRUE(store.remove(5));  // not installed
  ASSERT_TRUE(put_lab(store, 5, kFiles));
  {
    auto guard = store.mark_busy(5);
    ASSERT_TRUE(guard);
    auto again = store.mark_busy(5);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "This lab is already downloading");
    // This guard is a temporary and ends with the statement.
    EXPECT_TRUE(store.mark_busy(6));  // other labs are independent
    auto r = store.remove(5);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "This lab is downloading");
    EXPECT_TRUE(store.index(5));
  }
  // Leaving the scope above released lab 5. The guard taken here is gone again before the removal.
  EXPECT_TRUE(store.mark_busy(5));
  ASSERT_TRUE(store.remove(5));
  // The cached index has to go with the folder, or the removed lab would still be found.
  EXPECT_FALSE(store.index(5));
  EXPECT_TRUE(root_entries(store.labs_root()).empty());
  EXPECT_TRUE(listed_ids(store).empty());
}

TEST(LabStore, InstallReplacesThePreviousCopy) {
  TempDir t;
  DuzivevLabs store(t.path());
  ASSERT_TRUE(put_lab(store, 5, kFiles, "index.html", "first"));
  auto info = put_lab(store, 5, {{"main.html", {"new"}}}, "main.html", "second");
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->name, "second");
  EXPECT_EQ(info->file_count, 1u);
  EXPECT_EQ(root_entries(store.labs_root()), (std::vector<std::string>{"5"}));
  // The blobs of the first copy are gone, as the folder is replaced and not merged. Blob names
  // start with a hex digit, so they sort before "index.bin".
  EXPECT_EQ(root_entries(store.lab_dir(5)), (std::vector<std::string>{blob_name("main.html"), "index.bin"}));
  fs::remove(store.lab_dir(5) / "index.bin");
  ASSERT_TRUE(store.index(5));
  // With the file deleted, this comes from the cache, so the install must have replaced the entry
  // for "first".
  EXPECT_EQ(store.index(5)->name, "second");
}

TEST(LabStore, InstallThatCannotMoveInKeepsThePreviousCopy) {
  TempDir t;
  DuzivevLabs store(t.path());
  ASSERT_TRUE(put_lab(store, 5, kFiles, "index.html", "first"));
  // A staging folder on another file system cannot be renamed into place.
  struct stat a {}, b {};
  // Renaming works only within one file system, so the failure needs two different devices.
  if (::stat("/dev/shm", &b) != 0 || ::stat(t.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system";
  // A writable array, because mkdtemp puts the chosen name in place of the X characters.
  char tmpl[] = "/dev/shm/tamsket-staging-XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl));
  const fs::path staging = tmpl;
  auto r = store.install(staging, LabIndex{5, "second", "x", "u", "d", {}});
  fs::remove_all(staging);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Could not install the lab: Invalid cross-device link (os error 18)");
  // Neither a half-installed folder nor an ".old-" copy may be left.
  EXPECT_EQ(root_entries(store.labs_root()), (std::vector<std::string>{"5"}));
  DuzivevLabs fresh(t.path());
  ASSERT_TRUE(fresh.index(5));
  EXPECT_EQ(fresh.index(5)->name, "first");
  // The cache must agree with the disk: a failed install may not leave "second" in memory.
  EXPECT_EQ(store.index(5)->name, "first");
}

TEST(LabStore, AReadRacingAnInstallNeverPutsBackTheOldIndex) {
  TempDir t;
  {
    DuzivevLabs first(t.path());
    ASSERT_TRUE(put_lab(first, 5, kFiles, "index.html", "v0"));
  }
  for (int round = 0; round < 40; ++round) {
    DuzivevLabs store(t.path());  // empty cache: the reader goes to disk
    std::thread reader([&] {
      // Either version is a fair answer during the install, so the result is ignored.
      for (int i = 0; i < 3; ++i) (void)store.index(5);
    });
    auto name = fmt::format("v{}", round + 1);
    ASSERT_TRUE(put_lab(store, 5, kFiles, "index.html", name));
    reader.join();
    ASSERT_TRUE(store.index(5));
    // The reader may load the old index before the install and be ready to cache it after. In
    // round 0 that would give "v0" here in place of "v1". The timing varies, hence the many
    // rounds.
    ASSERT_EQ(store.index(5)->name, name) << round;
  }
}

}  // namespace
}  // namespace tamsket::duzivev_labs
