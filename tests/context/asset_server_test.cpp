/*
 * Sends hand-built requests through the two asset handlers, serve_app_asset over a packed store
 * and serve_local_asset over a folder on disk, and checks status, headers and body. The first half
 * draws its nonces from a counter, so numbers are distinct and plain digits. The second half lays
 * out a data folder with readable files, hidden files and symbolic links before each test. Most
 * tests walk a table of paths or ranges with the answer expected for each.
 */
#include "context/asset_server.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "context/embedded_assets.hpp"
#include "context/memory_store.hpp"
#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

// The path goes in unchanged, so percent escapes reach the handler still encoded. The URI is built
// from r.raw_path because the parameter has already been moved from by then.
SchemeRequest get(std::string raw_path, std::string method = "GET") {
  SchemeRequest r;
  r.method = std::move(method);
  r.raw_path = std::move(raw_path);
  r.uri = "tamsket://localhost" + r.raw_path;
  return r;
}

struct Counter {
  std::uint64_t next = 1000;
  // The returned function holds a pointer to this counter, so the counter must outlive it. Sources
  // taken from one counter share its sequence: 1000, 1001 and so on across responses.
  NonceSource source() {
    return [this] { return next++; };
  }
};

class AppScheme : public ::testing::Test {
 protected:
  AssetStore store{embedded_asset_data()};
  Counter nonces;
  SchemeResponse serve(std::string path, std::string method = "GET") {
    return serve_app_asset(store, get(std::move(path), std::move(method)), nonces.source());
  }
};

TEST_F(AppScheme, PathsFallBackAsTheStoreIsLaidOut) {
  struct Case {
    const char* path;
    const char* key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/app", "/app/index.html"},
      {"/app/", "/app/index.html"},
      {"/frame", "/frame.html"},
      {"/no/such/page", "/index.html"},
      {"/docs/course%20plan.pdf", "/docs/course plan.pdf"},
      {"/%ff%fe", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
      {"/app%2Findex.html", "/app/index.html"},
  };
  // The lookup and the response are checked separately, so a wrong fallback shows up as a wrong
  // key. Escapes are decoded before the lookup: "/app%2Findex.html" finds "/app/index.html". A
  // path that matches nothing, "/../../etc/passwd" included, ends at "/index.html" with status
  // 200, not 404.
  for (const auto& c : cases) {
    AssetLookup l = lookup_asset(store, c.path);
    ASSERT_TRUE(l.index) << c.path;
    EXPECT_EQ(store.key_at(*l.index), c.key) << c.path;
    auto r = serve(c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "tamsket://localhost") << c.path;
    EXPECT_TRUE(r.header("Content-Type")) << c.path;
  }
  // The escape decodes to the single byte FF, which is not valid UTF-8, so it becomes the
  // replacement character U+FFFD, three bytes long. The decoded path has no leading slash.
  EXPECT_EQ(lookup_asset(store, "/%ff").decoded_path, "\xEF\xBF\xBD");
}

TEST_F(AppScheme, PagesCarryFreshNoncesThatStandInTheirPolicy) {
  auto first = serve("/");
  auto second = serve("/");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.header("Content-Type"), "text/html");
  EXPECT_EQ(first.body.find("__TAMSKET_"), std::string::npos);
  std::smatch m;
  // The pattern expects the nonce after src because the packer appends it as the last attribute.
  // Excluding ">" keeps the match within one tag.
  std::regex checkout(R"re(<script src="https://checkout[^"]*"[^>]* nonce="(\d+)")re");
  ASSERT_TRUE(std::regex_search(first.body, m, checkout)) << first.body;
  // Copied out now, because the next search overwrites m.
  std::string script_nonce = m[1];
  std::regex style(R"re(<style nonce="(\d+)")re");
  ASSERT_TRUE(std::regex_search(first.body, m, style));
  std::string style_nonce = m[1];
  EXPECT_NE(script_nonce, style_nonce);

  std::string policy(*first.header("Content-Security-Policy"));
  // Returns one directive from its name up to the next semicolon. The space added to the name
  // keeps "script-src" from also matching "script-src-elem".
  auto directive = [&](std::string name) {
    auto at = policy.find(name + " ");
    EXPECT_NE(at, std::string::npos) << name;
    return policy.substr(at, policy.find(';', at) - at);
  };
  EXPECT_NE(directive("script-src").find("'nonce-" + script_nonce + "'"), std::string::npos);
  EXPECT_NE(directive("style-src").find("'nonce-" + style_nonce + "'"), std::string::npos);
  // Browsers ignore 'unsafe-inline' in a source list that holds a nonce, so a nonce here would
  // block style elements that carry none.
  EXPECT_EQ(directive("style-src-elem").find("'nonce-"), std::string::npos);

  // A chunk is served without a policy, and its hash stands in every page's policy.
  auto chunk = serve("/_next/static/chunks/main.js");
  EXPECT_FALSE(chunk.header("Content-Security-Policy"));
  EXPECT_EQ(chunk.header("Content-Type"), "text/javascript");
  // The hashes of the site's script files come before those of the page's own elements, so index 0
  // belongs to the chunk.
  EXPECT_NE(directive("script-src").find(store.script_hashes("/index.html")[0]), std::string::npos);

  // Every response draws new numbers.
  ASSERT_TRUE(std::regex_search(second.body, m, checkout));
  EXPECT_NE(m[1], script_nonce);
}

TEST_F(AppScheme, RangesHeadAndTypes) {
  auto whole = serve("/media/clip.webm");
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body.size(), 4096u);
  EXPECT_EQ(whole.header("Content-Type"), "video/webm");

  // The clip has 4096 bytes, so its last offset is 4095: "bytes=4000-" yields 4095 - 4000 + 1 = 96
  // bytes and "bytes=-10" starts at 4086. An end past the file is cut back, while a start past it
  // gives 416. Reversed ranges, other units and lists of ranges are ignored and the whole file is
  // sent. A null content_range means that header is not checked.
  struct Case {
    const char* range;
    int status;
    std::size_t size;
    const char* content_range;
  } cases[] = {
      {"bytes=0-99", 206, 100, "bytes 0-99/4096"},
      {"bytes=4000-", 206, 96, "bytes 4000-4095/4096"},
      {"bytes=-10", 206, 10, "bytes 4086-4095/4096"},
      {"bytes=4000-99999", 206, 96, "bytes 4000-4095/4096"},
      {"bytes=5000-", 416, 0, "bytes */4096"},
      {"bytes=9-3", 200, 4096, nullptr},
      {"items=0-3", 200, 4096, nullptr},
      {"bytes=0-1,4-5", 200, 4096, nullptr},
  };
  for (const auto& c : cases) {
    auto req = get("/media/clip.webm");
    req.range = c.range;
    auto r = serve_app_asset(store, req, nonces.source());
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.body.size(), c.size) << c.range;
    if (c.content_range) { EXPECT_EQ(r.header("Content-Range"), c.content_range) << c.range; }
  }
  auto req = get("/media/clip.webm");
  req.range = "bytes=10-19";
  // The table compares sizes only; this compares bytes, so a range of the right length from the
  // wrong offset fails.
  EXPECT_EQ(serve_app_asset(store, req, nonces.source()).body, whole.body.substr(10, 10));

  auto head = serve("/", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // HEAD drops the body but keeps the headers that GET would send.
  EXPECT_TRUE(head.header("Content-Security-Policy"));
  EXPECT_EQ(serve("/locales/en.json").header("Content-Type"), "application/json");
  EXPECT_EQ(serve("/docs/course%20plan.pdf").header("Content-Type"), "application/pdf");
}

// With no "/index.html" the last fallback has nothing to serve, so a miss becomes a 500 whose text
// names the decoded path without its slash. Keys that exist are still served.
TEST(AppSchemeWithoutIndex, AnswersAssetNotFound) {
  testing::MemoryStore mem(std::vector<std::pair<std::string, std::string>>{{"/a.js", "x"}});
  Counter n;
  auto r = serve_app_asset(mem.store(), get("/some%20page"), n.source());
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(r.body, "asset not found: some page");
  EXPECT_EQ(serve_app_asset(mem.store(), get("/a.js"), n.source()).body, "x");
}

class AssetProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    data = tmp.path() / "data";
    create_dirs(data / "27012022" / "7" / "42");
    create_dirs(data / "cache" / "school-logos" / "7");
    create_dirs(data / "duzivev_labs_v2");
    atomic_write(data / "27012022" / "7" / "42" / "q one.png", "PNGDATA");
    atomic_write(data / "27012022" / "7" / "42" / ".hidden.png", "H");
    atomic_write(data / "cache" / "school-logos" / "7" / "school_logo.png", "LOGO");
    atomic_write(data / "store.json", "{\"token\":\"secret\"}");
    atomic_write(data / ".labs.key", "KEY");
    atomic_write(tmp.path() / "outside.png", "OUT");
    // Both links sit under an allowed folder and have ordinary names, so the text of the path
    // alone does not show that they lead to store.json and to the parent of the data folder.
    std::filesystem::create_symlink(data / "store.json", data / "27012022" / "7" / "42" / "link.png");
    std::filesystem::create_symlink(tmp.path(), data / "27012022" / "7" / "up");
  }
  // An absolute path already starts with a slash, so the request path starts with two: the first
  // belongs to the URL, the second to the file path.
  SchemeResponse serve(const std::string& abs_path, std::string method = "GET") {
    return serve_local_asset(get("/" + abs_path, std::move(method)), data);
  }
  std::string p(const std::string& rel) { return (data / rel).string(); }
  testing::TempDir tmp;
  std::filesystem::path data;
};

TEST_F(AssetProtocol, ServesOnlyTheTwoCachesOfTheDataFolder) {
  struct Case {
    std::string path;
    int status;
  } cases[] = {
      {p("27012022/7/42/q one.png"), 200},
      {p("27012022/7/42/q%20one.png"), 200},
      {"%2F" + p("27012022/7/42/q%20one.png").substr(1), 200},
      {p("cache/school-logos/7/school_logo.png"), 200},
      {p("27012022/7/42/missing.png"), 404},
      {p("store.json"), 403},
      {p(".labs.key"), 403},
      {p("27012022/7/42/.hidden.png"), 403},
      {p("27012022/7/42/link.png"), 403},
      {p("27012022/7/up/outside.png"), 403},
      {p("27012022/7/42/../../../store.json"), 403},
      {p("27012022/./7/42/q one.png"), 403},
      {p("cache/store.json"), 403},
      {p("27012022/7/42/%ff.png"), 403},
      {(tmp.path() / "outside.png").string(), 403},
      {"relative/27012022/x.png", 403},
      {"", 403},
  };
  // A missing file gives 404 only inside an allowed folder; outside them the answer is 403 whether
  // or not the file exists. The path must also be free of dot components: "27012022/./7/42/q
  // one.png" is refused although it names a readable file.
  for (const auto& c : cases) {
    auto r = serve(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.status != 200) { EXPECT_TRUE(r.body.empty()) << c.path; }
  }
  auto ok = serve(p("27012022/7/42/q one.png"));
  EXPECT_EQ(ok.body, "PNGDATA");
  EXPECT_EQ(ok.header("Content-Type"), "image/png");
  EXPECT_TRUE(serve(p("27012022/7/42/q one.png"), "HEAD").body.empty());
  // The method is refused even for a file that GET would serve.
  EXPECT_EQ(serve(p("27012022/7/42/q one.png"), "POST").status, 405);
}

}  // namespace
}  // namespace tamsket
