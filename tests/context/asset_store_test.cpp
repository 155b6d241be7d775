/*
 * Checks the packed asset store from both ends: the packer's layout, compression and page
 * rewriting, and the lookups that read the result. Lookup tests build stores in memory from
 * made-up files, while the fixture tests compare the store linked into the binary with the site
 * folder on disk. The packer tests call process_page and pack_site directly and need no store.
 */
#include "context/asset_store.hpp"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "asset_packer/packer.hpp"
#include "context/embedded_assets.hpp"
#include "context/memory_store.hpp"
#include "support/fs.hpp"

namespace tamsket {
namespace {

// Returns n + 3 files with distinct keys. The numbered names differ only in a few digits, and the
// three extra ones add the shortest possible path, "/", and a long one.
std::vector<std::pair<std::string, std::string>> many_files(std::size_t n) {
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t i = 0; i < n; ++i) {
    files.emplace_back("/assets/images/picture " + std::to_string(i) + ".png", "bytes of " + std::to_string(i));
  }
  files.emplace_back("/", "root");
  files.emplace_back("/index.html", "<html></html>");
  files.emplace_back("/_next/static/chunks/pages/app-0123456789abcdef.js", "js");
  return files;
}

TEST(AssetStoreLookup, BucketsAverageFive) {
  EXPECT_EQ(packer::bucket_count(2979), 596u);
  EXPECT_EQ(packer::bucket_count(163), 33u);
  EXPECT_EQ(packer::bucket_count(5), 1u);
  EXPECT_EQ(packer::bucket_count(6), 2u);
  EXPECT_EQ(packer::bucket_count(0), 1u);
}

// A perfect hash gives a slot to unknown strings too, so a lookup must compare the stored key
// before it reports a match. The near misses test that comparison.
TEST(AssetStoreLookup, EveryKeyFindsItselfAndNearMissesFindNothing) {
  auto files = many_files(3000);
  // The stores it hands out point into its buffers, so mem must stay alive while they are used.
  testing::MemoryStore mem(files);
  AssetStore store = mem.store();
  ASSERT_EQ(store.size(), files.size());
  std::set<std::string> all;
  for (const auto& f : files) all.insert(f.first);
  for (const auto& [key, contents] : files) {
    auto i = store.find(key);
    ASSERT_TRUE(i) << key;
    EXPECT_EQ(store.key_at(*i), key);
    EXPECT_EQ(store.get(key), contents);
    // A one-byte change in any position, an extra byte or a missing byte finds nothing.
    std::vector<std::string> near;
    for (std::size_t p = 0; p < key.size(); ++p) {
      std::string k = key;
      // Flipping the lowest bit changes the byte whatever its value, so the result never equals
      // the key.
      k[p] = static_cast<char>(k[p] ^ 0x01);
      near.push_back(k);
    }
    near.push_back(key + "x");
    near.push_back(key.substr(0, key.size() - 1));
    // Some changed keys are real ones: flipping the digit in "picture 0.png" gives "picture
    // 1.png". Those must be found, so they are taken out.
    std::erase_if(near, [&](const std::string& k) { return all.contains(k); });
    for (const auto& k : near) EXPECT_FALSE(store.find(k)) << "'" << k << "' found for '" << key << "'";
  }
}

TEST(AssetStoreLookup, EmptyStoreFindsNothing) {
  testing::MemoryStore mem(std::vector<std::pair<std::string, std::string>>{});
  EXPECT_FALSE(mem.store().find("/index.html"));
  EXPECT_FALSE(mem.store().find(""));
}

// Damaged input yields no value, whereas a compressed empty file yields an empty string, so
// callers can tell the two apart.
TEST(AssetStoreLookup, DamagedEntryIsNotServed) {
  EXPECT_FALSE(AssetStore::decompress("not a brotli stream at all"));
  EXPECT_EQ(AssetStore::decompress(packer::compress("", 5)), "");
}

TEST(EmbeddedFixtureStore, HoldsEveryFileOfTheSiteByteForByte) {
  AssetStore store(embedded_asset_data());
  std::filesystem::path site = TAMSKET_FIXTURE_SITE;
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(site)) {
    if (!e.is_regular_file()) continue;
    ++files;
    std::string key = "/" + std::filesystem::relative(e.path(), site).generic_string();
    auto got = store.get(key);
    ASSERT_TRUE(got) << key;
    // Pages are only checked for presence, because the packer writes nonce placeholders into them
    // and their bytes may differ from the source.
    if (!key.ends_with(".html")) { EXPECT_EQ(*got, *read_file(e.path())) << key; }
  }
  // Each file on disk was found above, so equal counts mean the store holds nothing extra.
  EXPECT_EQ(store.size(), files);
  // Looking up the key of a slot must lead back to that same slot.
  for (std::uint32_t i = 0; i < store.size(); ++i) EXPECT_EQ(store.find(store.key_at(i)), i);
}

TEST(EmbeddedFixtureStore, PageHashesFollowTheGlobalScriptHashes) {
  AssetStore store(embedded_asset_data());
  auto main_js = store.get("/_next/static/chunks/main.js");
  ASSERT_TRUE(main_js);
  auto global = packer::hash_source(*main_js);
  auto hashes = store.script_hashes("/index.html");
  // One script file in the site, then the four script elements of the page.
  ASSERT_EQ(hashes.size(), 1u + 4u);
  EXPECT_EQ(hashes[0], global);
  const std::string empty = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  EXPECT_EQ(hashes[1], empty);  // external file, no text
  EXPECT_EQ(hashes[2], empty);
  EXPECT_EQ(hashes[3], packer::hash_source("{\"page\":\"/\"}"));
  // A file that is not a page, or a key that does not exist, still gets the hash of the site's
  // script file.
  EXPECT_EQ(store.script_hashes("/docs/course plan.pdf").size(), 1u);
  EXPECT_EQ(store.script_hashes("/nope").size(), 1u);
}

struct PageCase {
  const char* name;
  std::string html;
  std::string expected;
  // Counts the script elements that get a hash, which includes those with an external source and
  // those left unchanged.
  std::size_t scripts;
};

TEST(PackerPages, WritesNoncePlaceholdersWhereTheyBelong) {
  const std::string sn = std::string(kScriptNoncePlaceholder);
  const std::string st = std::string(kStyleNoncePlaceholder);
  const PageCase cases[] = {
      {"remote script", R"(<script src="https://pay.example/c.js"></script>)",
       R"(<script src="https://pay.example/c.js" nonce=")" + sn + R"("></script>)", 1},
      {"local script untouched", R"(<script src="/_next/a.js"></script>)", R"(<script src="/_next/a.js"></script>)", 1},
      {"inline script untouched", "<script>var a = '<b>';</script>", "<script>var a = '<b>';</script>", 1},
      {"upper-case tag, unquoted src", "<SCRIPT SRC=http://x/y.js></SCRIPT>",
       "<SCRIPT SRC=http://x/y.js nonce=\"" + sn + "\"></SCRIPT>", 1},
      {"style element", "<style>a{}</style>", "<style nonce=\"" + st + "\">a{}</style>", 0},
      {"existing nonce kept", R"(<script nonce="1" src="https://x/y.js"></script>)",
       R"(<script nonce="1" src="https://x/y.js"></script>)", 1},
      {"commented out", "<!-- <script src=\"https://x\"></script> -->", "<!-- <script src=\"https://x\"></script> -->", 0},
      {"not a script tag", "<scripts></scripts><stylesheet>", "<scripts></scripts><stylesheet>", 0},
      {"script text mentioning style", "<script>'<style>'</script>", "<script>'<style>'</script>", 1},
  };
  // A script gets a nonce only if its src is a full http or https address and it has none yet; a
  // style element gets the other placeholder. Tag names match whole and in either case, and the
  // rest of the markup is copied as it was. Comments and script text are not searched for tags.
  for (const auto& c : cases) {
    auto page = packer::process_page(c.html);
    EXPECT_EQ(page.html, c.expected) << c.name;
    EXPECT_EQ(page.script_hashes.size(), c.scripts) << c.name;
  }
  // The hash covers the exact text between the tags, so the "<b>" in the string counts as plain
  // characters.
  auto inline_page = packer::process_page("<script>var a = '<b>';</script>");
  EXPECT_EQ(inline_page.script_hashes[0], packer::hash_source("var a = '<b>';"));
}

TEST(PackerSite, FailsOnAMissingFolder) {
  auto r = packer::pack_site("/nonexistent/site/folder");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("is not a folder"), std::string::npos);
}

}  // namespace
}  // namespace tamsket
