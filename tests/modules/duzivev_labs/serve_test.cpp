/*
 * Checks how a request for a lab address becomes a status, headers and a body. answer_lab_request
 * takes the path out of the address and hands it to the store, whose serve picks the lab from the
 * first segment, decodes the rest, finds the file in the index and opens its blob. The fixture
 * installs one lab whose files each stand for a case of naming, type or encoding. Faults are
 * expected to stay small: a damaged blob spoils one answer and is logged, while the other files
 * still serve. The split reader for blobs is tested directly at the end.
 */
#include "modules/duzivev_labs/serve.hpp"

#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "modules/duzivev_labs/file_io.hpp"
#include "modules/duzivev_labs/lab_fixture.hpp"
#include "modules/duzivev_labs/log_capture.hpp"
#include "modules/duzivev_labs/scheme.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::duzivev_labs {
namespace {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(LabMime, TableByExtension) {
  struct Case {
    const char* path;
    std::optional<std::string_view> type;
  };
  // Only the last extension counts, in any case: "x.js.map" goes by "map", and the dot in
  // "dir.d/file" belongs to a folder. No value means the table has no opinion, which leaves room
  // for the type stored with the file.
  const Case cases[] = {
      {"a.html", "text/html; charset=utf-8"},   {"a.HTM", "text/html; charset=utf-8"},
      {"app.JS", "text/javascript; charset=utf-8"}, {"m.mjs", "text/javascript; charset=utf-8"},
      {"s.css", "text/css; charset=utf-8"},     {"d.json", "application/json"},
      {"x.js.map", "application/json"},         {"w.wasm", "application/wasm"},
      {"i.svg", "image/svg+xml"},               {"i.png", "image/png"},
      {"i.jpg", "image/jpeg"},                  {"i.jpeg", "image/jpeg"},
      {"i.gif", "image/gif"},                   {"i.webp", "image/webp"},
      {"favicon.ico", "image/x-icon"},          {"i.bmp", "image/bmp"},
      {"f.woff", "font/woff"},                  {"f.woff2", "font/woff2"},
      {"f.ttf", "font/ttf"},                    {"f.otf", "font/otf"},
      {"s.mp3", "audio/mpeg"},                  {"s.wav", "audio/wav"},
      {"s.ogg", "audio/ogg"},                   {"v.mp4", "video/mp4"},
      {"v.webm", "video/webm"},                 {"r.txt", "text/plain; charset=utf-8"},
      {"c.xml", "application/xml"},             {"data.bin", std::nullopt},
      {"README", std::nullopt},                 {"trailing.", std::nullopt},
      {"dir.d/file", std::nullopt},             {".htmlx", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_for(c.path), c.type) << c.path;
}

class LabServe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are content, type and encoding. "app.JS" is stored as text/plain to show that the
    // extension wins; "data.bin" has no known extension and uses its stored type. The type of
    // "bad" holds a line break, which must not reach a header.
    auto r = testing::put_lab(store_, 7,
                              {{"index.html", {"<h1>entry</h1>", "text/html"}},
                               {"a.js", {"var a;"}},
                               {"a/b.js", {"var b;"}},
                               {"css/site main.css", {"p{}"}},
                               {"docs/index.html", {"docs"}},
                               {"app.JS", {"js", "text/plain"}},
                               {"data.bin", {"\x01\x02", "application/octet-stream"}},
                               {"noext", {"?"}},
                               {"pic.svgz", {"gz", "image/svg+xml", "gzip"}},
                               {"bad", {"x", "text/plain\r\nX-Evil: 1"}}});
    ASSERT_TRUE(r) << r.error().message;
  }
  testing::TempDir dir_;
  // Declared after the folder, so the store is destroyed first.
  DuzivevLabs store_{dir_.path()};
};

TEST_F(LabServe, AnswersByPath) {
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* body;
  };
  // The method is checked before the path, so PUT with "%FF" is 405 while GET is 400, as that byte
  // is not valid UTF-8. Escapes are decoded before the lookup: "a%2Fb.js" finds a/b.js, and
  // "%2e%2e" becomes "..", which gives 404. An empty rest means the entry file, and a trailing
  // slash means index.html in that folder.
  const Case cases[] = {
      {"GET", "/7/", 200, "<h1>entry</h1>"},
      {"GET", "/7", 200, "<h1>entry</h1>"},
      {"GET", "/", 404, ""},
      {"GET", "", 404, ""},
      {"GET", "/7/docs/", 200, "docs"},
      {"GET", "/7/css/", 404, ""},
      {"GET", "/7/a.js", 200, "var a;"},
      {"GET", "//7/a.js", 200, "var a;"},
      {"GET", "/007/a.js", 200, "var a;"},
      {"GET", "/+7/a.js", 200, "var a;"},
      {"GET", "/0/a.js", 404, ""},
      {"GET", "/-7/a.js", 404, ""},
      {"GET", "/x/a.js", 404, ""},
      {"GET", "/7a/a.js", 404, ""},
      {"GET", "/99999999999999999999/a.js", 404, ""},
      {"GET", "/8/a.js", 404, ""},
      {"GET", "/7/css/site%20main.css", 200, "p{}"},
      {"GET", "/7/a%2Fb.js", 200, "var b;"},
      {"GET", "/7/%2e%2e/x", 404, ""},
      {"GET", "/7/a/../a.js", 404, ""},
      {"GET", "/7/A.js", 404, ""},
      {"GET", "/7/%FF", 400, ""},
      {"GET", "/7/missing.js", 404, ""},
      // The query and the fragment never name a lab or a file.
      {"GET", "?x=/7/a.js", 404, ""},
      {"GET", "#/7/a.js", 404, ""},
      {"GET", "/?x=/7/a.js", 404, ""},
      {"GET", "/7/a.js?v=2#/8/b.js", 200, "var a;"},
      {"POST", "/7/a.js", 405, ""},
      {"PUT", "/7/%FF", 405, ""},
      {"OPTIONS", "/7/", 405, ""},
      {"get", "/7/", 405, ""},
      {"HEAD", "/7/a.js", 200, ""},
      {"GET", "/7/bad", 500, ""},
  };
  // Through the scheme handler's own step from the address to the path.
  const std::shared_ptr<DuzivevLabs> store(std::shared_ptr<void>(), &store_);
  for (const auto& c : cases) {
    auto r = answer_lab_request(store, c.method, std::string("ovxlab://localhost") + c.path);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(r.body, c.body) << c.method << " " << c.path;
    if (c.status != 200) {
      // An answer other than 200 carries this one header, with no type and no body.
      EXPECT_EQ(r.headers, (Headers{{"Cache-Control", "no-store"}})) << c.path;
    }
  }
}

TEST_F(LabServe, HeadersInOrder) {
  struct Case {
    const char* path;
    const char* type;
    const char* encoding;
  };
  const Case cases[] = {
      {"/7/", "text/html; charset=utf-8", nullptr},
      {"/7/app.JS", "text/javascript; charset=utf-8", nullptr},
      {"/7/data.bin", "application/octet-stream", nullptr},
      {"/7/noext", "application/octet-stream", nullptr},
      {"/7/pic.svgz", "image/svg+xml", "gzip"},
  };
  for (const auto& c : cases) {
    // Compared as a list, so the order matters too; the encoding comes last and only when the file
    // has one.
    Headers want = {{"Content-Type", c.type}, {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    if (c.encoding) want.emplace_back("Content-Encoding", c.encoding);
    auto get = store_.serve("GET", c.path);
    auto head = store_.serve("HEAD", c.path);
    EXPECT_EQ(get.status, 200) << c.path;
    EXPECT_EQ(get.headers, want) << c.path;
    EXPECT_EQ(head.status, 200) << c.path;
    // HEAD has to give the same headers as GET and leave out just the body.
    EXPECT_EQ(head.headers, want) << c.path;
    EXPECT_TRUE(head.body.empty());
  }
  EXPECT_EQ(store_.serve("GET", "/7/pic.svgz").body, "gz");  // stored bytes, not decoded
}

TEST_F(LabServe, ADamagedBlobAnswers500AndOthersStillServe) {
  const auto blob = store_.lab_dir(7) / blob_name("a.js");
  auto bytes = *read_file(blob);
  // The ciphertext starts at byte 12, so this flips a bit in the third of the six bytes of "var
  // a;".
  bytes[14] = static_cast<char>(bytes[14] ^ 1);
  ASSERT_TRUE(atomic_write(blob, bytes));
  testing::LogCapture logs;
  EXPECT_EQ(store_.serve("GET", "/7/a.js").status, 500);
  EXPECT_EQ(logs.warnings(), std::vector<std::string>{"[offline labs] lab 7 a.js: Lab file failed to decrypt"});
  EXPECT_EQ(store_.serve("GET", "/7/a/b.js").body, "var b;");
  // One byte less than a nonce and a tag, so the length check answers in place of the decryption.
  // The status stays 500; the log tells the two apart.
  ASSERT_TRUE(atomic_write(blob, bytes.substr(0, 27)));
  EXPECT_EQ(store_.serve("GET", "/7/a.js").status, 500);
  EXPECT_EQ(logs.warnings().back(), "[offline labs] lab 7 a.js: Lab file is truncated");
  fs::remove(blob);
  // The index still lists the file, but a blob that is gone counts as not found, and so does a
  // folder in its place.
  EXPECT_EQ(store_.serve("GET", "/7/a.js").status, 404);
  fs::create_directories(blob);
  EXPECT_EQ(store_.serve("GET", "/7/a.js").status, 404);
}

TEST(LabScheme, TheMissingStoreAndTheQuery) {
  auto none = answer_lab_request(nullptr, "GET", "ovxlab://localhost/7/");
  EXPECT_EQ(none.status, 503);
  // Without a store there are no headers at all, not even the Cache-Control that the store's own
  // refusals carry.
  EXPECT_TRUE(none.headers.empty());
  EXPECT_TRUE(none.body.empty());
  testing::TempDir t;
  auto store = std::make_shared<DuzivevLabs>(t.path());
  ASSERT_TRUE(testing::put_lab(*store, 7, {{"index.html", {"<p>"}}}));
  // The query follows the id directly, so it has to be cut off before "7" is read as a number.
  auto page = answer_lab_request(store, "GET", "ovxlab://localhost/7?example_id=1");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>");
  EXPECT_EQ(answer_lab_request(store, "GET", "ovxlab://localhost").status, 404);
}

TEST(LabBlobFile, SplitsNonceFromTheRestWhateverTheSize) {
  testing::TempDir t;
  // Sizes below, at and just above the 12-byte nonce, around 4096, and well beyond.
  for (std::size_t size : {0u, 5u, 12u, 13u, 28u, 4095u, 4096u, 70000u, 300000u}) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + 7);
    ASSERT_TRUE(atomic_write(t / "b", data));
    auto blob = read_split_blob(t / "b", 12);
    ASSERT_TRUE(blob) << size;
    // A file shorter than the nonce is not an error here: 5 bytes give a 5-byte nonce and an empty
    // body, and it is left to the caller to refuse them.
    EXPECT_EQ(blob->nonce, data.substr(0, 12)) << size;
    EXPECT_EQ(blob->body, size > 12 ? data.substr(12) : "") << size;
  }
  EXPECT_EQ(read_split_blob(t / "none", 12).error(), ENOENT);
  // The file still has the 300,000 bytes of the last round. The bound is inclusive: 299,999
  // refuses it and 300,000 lets it through.
  EXPECT_EQ(read_split_blob(t / "b", 12, 299999).error(), EFBIG);
  EXPECT_TRUE(read_split_blob(t / "b", 12, 300000));
  // Refused without a read (and without waiting for a writer).
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  // No system call failed, so there is no errno to give: 0 means that the path is not a regular
  // file.
  EXPECT_EQ(read_split_blob(t / "fifo", 12).error(), 0);
  EXPECT_EQ(read_split_blob(t.path(), 12).error(), 0);
}

}  // namespace
}  // namespace tamsket::duzivev_labs
