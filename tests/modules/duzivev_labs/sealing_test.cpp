/*
 * Checks how lab files are sealed: a blob is a 12-byte nonce, the ciphertext and a 16-byte tag,
 * bound to a lab and path through the associated text. A DuzivevLabs store finds or makes its key
 * at the first seal or open, not when it is built, and keeps the outcome, good or bad, for its
 * lifetime. Several tests therefore build a second store on the same folder to see what really
 * reached the disk. Others put something unusable where the key belongs and expect an error that
 * leaves it in place, whereas a regular key file of the wrong length is replaced.
 */
#include "modules/duzivev_labs/sealing.hpp"

#include <csignal>
#include <future>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "modules/duzivev_labs/file_io.hpp"
#include "modules/duzivev_labs/log_capture.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "support/fs.hpp"
#include "testing/special_files.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::duzivev_labs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(LabAad, TextsArePinned) {
  // Every installed lab was sealed under these; a change orphans them all.
  EXPECT_EQ(kAadPrefix, "ovxlab/");
  EXPECT_EQ(kIndexAadSuffix, "#index");
  // The character after the id keeps the two kinds apart: a slash leads to a file and "#index" to
  // the index, so no file path can produce the index text.
  EXPECT_EQ(file_aad(7, "css/site.css"), "ovxlab/7/css/site.css");
  EXPECT_EQ(index_aad(7), "ovxlab/7#index");
  EXPECT_EQ(file_aad(-3, "a"), "ovxlab/-3/a");
  // The path is joined as it stands, without decoding "%20", resolving ".." or changing case.
  EXPECT_EQ(file_aad(9, "a%20b/../C"), "ovxlab/9/a%20b/../C");
}

TEST(LabAad, BlobNameIsSha256HexOfThePath) {
  EXPECT_EQ(blob_name("index.html"), "0eb547304658805aad788d320f10bf1f292797b5e6d745a3bf617584da017051.bin");
  for (std::string_view path : {"", "a", "css/site main.css", "\xc3\xa9t\xc3\xa9.js"}) {
    auto name = blob_name(path);
    // 64 hex digits and the four characters of ".bin". The name has the same length and alphabet
    // whatever the path holds, even when it is empty or not ASCII.
    ASSERT_EQ(name.size(), 68u);
    EXPECT_TRUE(name.ends_with(".bin"));
    EXPECT_EQ(name.substr(0, 64).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_EQ(name, blob_name(path));
  }
}

// A sealed file opened as it is read: pieces of 256 KiB, the tag wherever the file ends,
// whatever size the caller thought the file had.
TEST(LabSealing, OpensAFileAsItReadsIt) {
  TempDir t;
  DuzivevLabs store(t.path());
  const std::string aad = file_aad(7, "big.bin");
  constexpr std::size_t kPiece = 256 * 1024;
  // The hint is the size the caller believes in and max the most it will take. The result is
  // nested: the outer layer fails with an errno when reading fails, the inner one with a message
  // when the content does not open.
  auto open_at = [&](std::size_t hint, std::size_t max = SIZE_MAX) {
    // No bound here, so that the max given to open_file is the one under test.
    auto file = open_blob_file(t / "b", SIZE_MAX);
    EXPECT_TRUE(file);
    return (*store.cipher())->open_file(aad, file->fd(), hint, max);
  };
  // A blob is 28 bytes longer than its text, so these sizes move the tag around the 256 KiB steps.
  // At kPiece - 28 the blob is exactly 262,144 bytes. At 3 * kPiece - 20 the tag starts 8 bytes
  // before a multiple of 256 KiB and is cut in half there.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, kPiece - 28, kPiece - 12, kPiece - 5, kPiece, kPiece + 3,
                        3 * kPiece - 20, 3 * kPiece + 100}) {
    std::string plain(n, '\0');
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 13 + 1);
    auto blob = store.seal(aad, plain);
    ASSERT_TRUE(blob);
    ASSERT_TRUE(atomic_write(t / "b", *blob));
    // The true size, none, too small and too large: a wrong hint must not change the result.
    for (std::size_t hint : {blob->size(), std::size_t{0}, blob->size() / 2, blob->size() + 4096}) {
      auto got = open_at(hint);
      ASSERT_TRUE(got) << n << " " << hint;
      ASSERT_TRUE(*got) << n << " " << hint << ": " << got->error().message;
      EXPECT_EQ(**got, plain) << n << " " << hint;
    }
    // The last byte of the tag, a byte of the first piece, of the last piece.
    for (std::size_t at : {blob->size() - 1, std::size_t{12}, blob->size() - 17}) {
      // With an empty text the blob is 28 bytes, and 28 - 17 = 11 falls inside the nonce, which is
      // not one of the places meant here.
      if (at < 12 || at >= blob->size()) continue;
      std::string bad = *blob;
      bad[at] = static_cast<char>(bad[at] ^ 0x40);
      ASSERT_TRUE(atomic_write(t / "b", bad));
      auto got = open_at(bad.size());
      ASSERT_TRUE(got);
      ASSERT_FALSE(*got) << n << " " << at;
      EXPECT_EQ(got->error().message, "Lab file failed to decrypt");
    }
  }
  // Shorter than a nonce and a tag.
  for (std::size_t n : {0u, 11u, 12u, 27u}) {
    ASSERT_TRUE(atomic_write(t / "b", std::string(n, 'x')));
    auto got = open_at(n);
    ASSERT_TRUE(got);
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error().message, "Lab file is truncated") << n;
  }
  // A file grown past the bound since it was opened.
  ASSERT_TRUE(atomic_write(t / "b", std::string(1000, 'x')));
  // The file has 1000 bytes and the bound is 999. This is a reading error, so it shows in the
  // outer layer as an errno, before any talk of decrypting.
  auto got = open_at(500, 999);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), EFBIG);
}

TEST(LabSealing, RoundTripsAndLayout) {
  TempDir t;
  DuzivevLabs store(t.path());
  for (std::size_t n : {0u, 1u, 27u, 28u, 1000u, 1u << 20}) {
    std::string plain(n, '\0');
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 7);
    auto blob = store.seal(file_aad(7, "index.html"), plain);
    ASSERT_TRUE(blob) << blob.error().message;
    // 12 bytes of nonce and 16 of tag, even for an empty text.
    EXPECT_EQ(blob->size(), n + 28);
    auto back = store.open(file_aad(7, "index.html"), *blob);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, plain);
  }
  // Fresh nonce each time.
  auto a = store.seal(index_aad(7), "same");
  auto b = store.seal(index_aad(7), "same");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // The nonce is stored as the first 12 bytes of the blob.
  EXPECT_NE(a->substr(0, 12), b->substr(0, 12));
  EXPECT_EQ(*store.open(index_aad(7), *a), "same");
  EXPECT_EQ(*store.open(index_aad(7), *b), "same");
}

TEST(LabSealing, AnyChangeFailsToDecrypt) {
  TempDir t;
  DuzivevLabs store(t.path());
  const std::string plain = "<html>lab</html>";
  auto blob = *store.seal(file_aad(7, "index.html"), plain);
  struct Case {
    const char* what;
    std::string aad;
    std::string blob;
  };
  // Flips one bit in a copy. Offset 0 is in the nonce, 12 is the first ciphertext byte, and the
  // last byte belongs to the tag.
  auto flipped = [&](std::size_t at) {
    auto b = blob;
    b[at] = static_cast<char>(b[at] ^ 1);
    return b;
  };
  // Each row changes either the associated text or the blob, never both. The blob has 16 + 28 = 44
  // bytes, so the one cut short still has 43 and fails at decryption, not as truncated.
  const Case cases[] = {
      {"other lab", file_aad(8, "index.html"), blob},
      {"other path case", file_aad(7, "Index.html"), blob},
      {"index aad", index_aad(7), blob},
      {"nonce byte", file_aad(7, "index.html"), flipped(0)},
      {"ciphertext byte", file_aad(7, "index.html"), flipped(12)},
      {"tag byte", file_aad(7, "index.html"), flipped(blob.size() - 1)},
      {"cut short", file_aad(7, "index.html"), blob.substr(0, blob.size() - 1)},
      {"extra byte", file_aad(7, "index.html"), blob + "x"},
  };
  for (const auto& c : cases) {
    auto r = store.open(c.aad, c.blob);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().message, "Lab file failed to decrypt") << c.what;
  }
}

TEST(LabSealing, FirstUseMakesAPrivateKeyQuietly) {
  TempDir t;
  testing::LogCapture logs;
  DuzivevLabs store(t / "data");
  EXPECT_FALSE(fs::exists(t / "data"));  // nothing made before first use
  // The first seal makes both the data folder and the key.
  ASSERT_TRUE(store.seal("x", "y"));
  const auto key = t / "data" / ".duzivev_labs.key";
  EXPECT_EQ(fs::file_size(key), 32u);
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  // Only the owner may read or write the key.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A missing key is normal in a new folder, so nothing is logged; the warning is for a folder
  // that already has labs.
  EXPECT_TRUE(logs.warnings().empty());
  // A later store of the same folder reads the same key.
  auto blob = *store.seal("aad", "text");
  DuzivevLabs again(t / "data");
  EXPECT_EQ(*again.open("aad", blob), "text");
}

TEST(LabSealing, KeyOfWrongLengthIsReplaced) {
  for (std::size_t len : {0u, 31u, 33u}) {
    TempDir t;
    std::string blob;
    {
      DuzivevLabs first(t.path());
      blob = *first.seal("aad", "old");
    }
    // Stands in for a damaged key, one byte short, one too long or empty, after the blob was
    // sealed under the good one.
    ASSERT_TRUE(atomic_write(t / ".duzivev_labs.key", std::string(len, 'k')));
    // A lab folder means there is data the lost key had sealed, which is what makes the new key
    // worth a warning.
    fs::create_directories(t / "duzivev_labs_v2" / "5");
    testing::LogCapture logs;
    DuzivevLabs store(t.path());
    ASSERT_TRUE(store.seal("aad", "new")) << len;
    EXPECT_EQ(fs::file_size(t / ".duzivev_labs.key"), 32u);
    auto old = store.open("aad", blob);
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error().message, "Lab file failed to decrypt");
    EXPECT_EQ(logs.warnings(),
              std::vector<std::string>{"[offline store] encryption key missing; existing data is unreadable"});
  }
}

TEST(LabSealing, UnreadableKeyIsAnErrorAndNeverReplaced) {
  TempDir t;
  // Holding a subfolder, it cannot be replaced by a rename or a plain remove, and the subfolder
  // shows afterwards that nothing was touched.
  fs::create_directories(t / ".duzivev_labs.key" / "inside");
  DuzivevLabs store(t.path());
  auto r = store.seal("aad", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Could not read the labs key: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(t / ".duzivev_labs.key" / "inside"));
}

// The set-up may run on the window's thread: what stands where the key belongs is refused
// at once, never waited on nor read without end, and never replaced by a new key.
TEST(LabSealing, ASpecialFileAtTheKeyIsAnErrorAtOnce) {
  for (auto kind : {testing::SpecialKind::Fifo, testing::SpecialKind::Socket, testing::SpecialKind::Device}) {
    const std::string what(testing::special_kind_name(kind));
    TempDir t;
    const auto key = t / ".duzivev_labs.key";
    testing::make_special(key, kind);
    // Leaked when it hangs: the thread may still be using it.
    auto* store = new DuzivevLabs(t.path());
    // Shared with the detached thread, so the promise stays valid even if the test gives up
    // waiting and returns.
    auto sealed = std::make_shared<std::promise<Result<std::string>>>();
    auto answer = sealed->get_future();
    std::thread([store, sealed] { sealed->set_value(store->seal("aad", "x")); }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << what;
    auto r = answer.get();
    ASSERT_FALSE(r) << what;
    EXPECT_EQ(r.error().message, "Could not read the labs key: Not a regular file") << what;
    // 28 bytes is the shortest blob that gets past the length check, so the answer is the
    // remembered key error.
    EXPECT_EQ(store->open("aad", std::string(28, 'z')).error().message, r.error().message) << what;
    delete store;
    EXPECT_TRUE(testing::special_unchanged(key, kind)) << what;
  }
}

TEST(LabSealing, FailedSetUpIsFinalButTruncationComesFirst) {
  TempDir t;
  // A regular file at this path means the folder, and so the key in it, cannot be made.
  ASSERT_TRUE(atomic_write(t / "data", "a file where the data folder belongs"));
  DuzivevLabs store(t / "data");
  auto first = store.seal("aad", "x");
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().message.starts_with("Could not store the labs key: ")) << first.error().message;
  // Even once the folder could be made, this process does not try again.
  fs::remove(t / "data");
  fs::create_directories(t / "data");
  EXPECT_EQ(store.seal("aad", "y").error().message, first.error().message);
  EXPECT_EQ(store.open("aad", std::string(28, 'z')).error().message, first.error().message);
  // The length is checked before the key is asked for, so 27 bytes are reported as truncated even
  // when the set-up has failed.
  EXPECT_EQ(store.open("aad", std::string(27, 'z')).error().message, "Lab file is truncated");
  EXPECT_FALSE(fs::exists(t / "data" / ".duzivev_labs.key"));
}

TEST(LabSealing, KeyThatCannotBeWrittenFailsTheSetUp) {
  TempDir t;
  // Root ignores modes; a zero file-size limit stops the write.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit changes; the hard one stays, so the old value can be put back.
  rlimit zero = old;
  zero.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &zero);
  DuzivevLabs store(t.path());
  auto r = store.seal("aad", "x");
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler are restored before the assertions, which may leave the test early.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Could not store the labs key: File too large (os error 27)");
  EXPECT_FALSE(fs::exists(t / ".duzivev_labs.key"));
}

TEST(LabSealing, ConcurrentFirstUseSetsUpOnce) {
  TempDir t;
  DuzivevLabs store(t.path());
  std::vector<std::string> blobs(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector that was sized beforehand, so no lock is
  // needed.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { blobs[i] = store.seal("aad", std::to_string(i)).value_or(""); });
  for (auto& th : threads) th.join();
  DuzivevLabs reader(t.path());
  // If two threads had each made a key, some blobs would not open under the one on disk. A failed
  // seal leaves "", which does not open and shows as "?".
  for (int i = 0; i < 8; ++i) EXPECT_EQ(reader.open("aad", blobs[i]).value_or("?"), std::to_string(i));
}

}  // namespace
}  // namespace tamsket::duzivev_labs
