// The image download task and the lookup, on real folders against a loopback server.
#include "modules/online_tests/image_cache.hpp"

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "modules/online_tests/image_naming.hpp"
#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::online_tests {
namespace {

using testing::CommandRunner;
using testing::HttpServer;
using testing::ServerRequest;
using testing::ServerResponse;
using testing::TempDir;

// Keeps no state and picks the answer by the start of the path, so tests choose a failure through
// the address alone. A good answer echoes the path, which lets a file's content tell which request
// filled it.
ServerResponse image_server(const ServerRequest& req) {
  if (req.path.starts_with("/missing")) return ServerResponse{404};
  if (req.path.starts_with("/cut")) {
    ServerResponse r;
    // The connection ends after 1000 of the 100000 bytes, so the client fails while reading the
    // body, after a good status.
    r.body = std::string(100'000, 'x');
    r.cut_after = 1000;
    return r;
  }
  ServerResponse r;
  r.body = "image " + req.path;
  return r;
}

// Sorted because directory iteration has no fixed order. A missing folder gives the same empty
// list as an empty one, so a test that cares about the difference must check existence separately.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Builds the form otq_blob and oto_blob carry: a string holding the JSON text of an array of
// addresses.
std::string blob(const std::vector<std::string>& addresses) { return to_json_text(Json(addresses)); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On a refused list
// the failure is recorded and the caller goes on with an empty one.
TestList list_from(const Json& v) {
  auto list = read_test_list(v);
  EXPECT_TRUE(list) << list.error().message;
  return list ? *list : TestList{};
}

TEST(ImageCache, DownloadsEveryImageOnceIntoItsTestFolder) {
  TempDir dir;
  HttpServer server(image_server);
  const auto u = server.base_url();
  // In t1, "/a.png?again" names the same file as "/a.png", and the relative and ftp addresses give
  // no request. One bad element spoils a whole list, so d.png beside the 5 and e.png before the
  // stray " x" are not fetched either. The last two tests have ids that cannot name a folder, so
  // z.png must not be requested.
  Json tests = Json::array({
      Json{{"overview", {{"ot_id", "t1"}}},
           {"details",
            {{"questions",
              Json::array({
                  Json{{"otq_blob", blob({u + "/a.png", u + "/missing.png", u + "/a.png?again", u + "/b"})},
                       {"options", Json::array({Json{{"oto_blob", blob({u + "/o.gif", "/relative.png", "ftp://h/x.png"})}}})}},
                  // Unusable lists give nothing, but the options are still visited.
                  Json{{"otq_blob", "not json"}, {"options", Json::array({Json{{"oto_blob", blob({u + "/c.jpg"})}}})}},
                  Json{{"otq_blob", u + "/bare.png"}},
                  Json{{"otq_blob", to_json_text(Json::array({u + "/d.png", 5}))}},
                  Json{{"otq_blob", blob({u + "/e.png"}) + " x"}},
                  Json{{"otq_blob", blob({u + "/cut.png"})}},
              })}}}},
      Json{{"overview", {{"ot_id", "t2"}}}, {"details", {{"questions", Json::array({Json{{"otq_blob", blob({u + "/a.png"})}}})}}}},
      Json{{"overview", {{"ot_id", "no-details"}}}},
      Json{{"overview", {{"ot_id", "empty"}}}, {"details", Json::object()}},
      Json{{"overview", {{"ot_id", ".."}}}, {"details", {{"questions", Json::array({Json{{"otq_blob", blob({u + "/z.png"})}}})}}}},
      Json{{"overview", {{"ot_id", ""}}}, {"details", {{"questions", Json::array({Json{{"otq_blob", blob({u + "/z.png"})}}})}}}},
  });
  // The task succeeds although /missing.png and /cut.png fail: a single image that cannot be had
  // does not stop the rest.
  auto r = process_test_images(dir.path(), list_from(tests), "u1", {});
  ASSERT_TRUE(r) << r.error().message;
  const auto user = dir / "27012022" / "u1";
  // A test without details gets no folder, while one with empty details does.
  EXPECT_EQ(names_in(user), (std::vector<std::string>{"empty", "t1", "t2"}));
  // "/b" has no extension and is stored with the default one, as b.jpg. Neither failed download
  // leaves a file.
  EXPECT_EQ(names_in(user / "t1"), (std::vector<std::string>{"a.png", "b.jpg", "c.jpg", "o.gif"}));
  EXPECT_EQ(names_in(user / "t2"), (std::vector<std::string>{"a.png"}));
  EXPECT_TRUE(names_in(user / "empty").empty());
  EXPECT_EQ(read_file(user / "t1" / "a.png").value_or(""), "image /a.png");

  std::vector<std::string> fetched;
  for (const auto& req : server.requests()) fetched.push_back(req.target);
  // Shows the order of work: a question's own images, then those of its options, then the next
  // question. /a.png comes a second time at the end because t2 has a folder of its own and shares
  // nothing with t1.
  EXPECT_EQ(fetched, (std::vector<std::string>{"/a.png", "/missing.png", "/b", "/o.gif", "/c.jpg", "/cut.png", "/a.png"}));

  // A second run finds everything cached and asks again only for what failed.
  ASSERT_TRUE(process_test_images(dir.path(), list_from(tests), "u1", {}));
  fetched.clear();
  for (const auto& req : server.requests()) fetched.push_back(req.target);
  // The server's record runs on over both runs: 7 requests from the first and 2 from the second,
  // which therefore sit at indexes 7 and 8.
  ASSERT_EQ(fetched.size(), 9u);
  EXPECT_EQ(fetched[7], "/missing.png");
  EXPECT_EQ(fetched[8], "/cut.png");
}

// Object keys often hold blanks ("Screenshot ... AM.png"): the request carries the address as a
// browser sends it, and the lookup then finds the file by the address as the interface has it.
TEST(ImageCache, AddressesAreSentInTheirWhatwgFormAndFoundAgain) {
  TempDir dir;
  HttpServer server(image_server);
  const auto u = server.base_url();
  const std::string port = u.substr(u.rfind(':'));
  // The query has a blank and an apostrophe as well; they must go out as %20 and %27.
  const std::string blank = u + "/uploads/Screenshot 2024-07-01 at 10.11.12 AM.png?sig=a b'c";
  // Full-width capitals: the host goes through IDNA and becomes plain "localhost".
  const std::string wide = "http://\xef\xbc\xac\xef\xbc\xaf\xef\xbc\xa3\xef\xbc\xa1\xef\xbc\xac\xef\xbd\x88\xef\xbd\x8f\xef\xbd\x93\xef\xbd\x94" +
                           port + "/wide.png";
  // Hosts that IDNA refuses are skipped like any other address that is no URL.
  const std::vector<std::string> refused = {"http://xn--a" + port + "/r1.png", "http://a\xe2\x80\x8d" "b" + port + "/r2.png",
                                            "http://a\xef\xbf\xbd" + port + "/r3.png"};
  // All addresses share one blob, so the refused hosts must be passed over without failing the
  // task or the list they stand in.
  std::vector<std::string> all = {blank, wide};
  all.insert(all.end(), refused.begin(), refused.end());
  const Json tests = Json::array({Json{{"overview", {{"ot_id", "t1"}}}, {"details", {{"questions", Json::array({Json{{"otq_blob", blob(all)}}})}}}}});
  ASSERT_TRUE(process_test_images(dir.path(), list_from(tests), "u1", {}));

  std::vector<std::string> fetched;
  // The host header is recorded too, as it alone shows what became of the full-width host.
  for (const auto& req : server.requests()) fetched.push_back(req.target + " " + req.header("host"));
  EXPECT_EQ(fetched, (std::vector<std::string>{
                         "/uploads/Screenshot%202024-07-01%20at%2010.11.12%20AM.png?sig=a%20b%27c " + u.substr(7),
                         "/wide.png localhost" + port}));
  const auto folder = dir / "27012022" / "u1" / "t1";
  // The query has no part in the file name, and the refused addresses leave nothing behind.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"uploads_Screenshot_202024-07-01_20at_2010.11.12_20AM.png", "wide.png"}));

  // Works on the same data folder as the download above, so the lookup sees the files just
  // written.
  CommandRunner runner(dir.path());
  // Gives the parsed answer, a path string or null. A failed call is recorded and also comes back
  // as null, so the checks after it can still run.
  auto find = [&](const std::string& address) {
    auto r = runner.call("find_cached_image", {{"s3Url", address}, {"userId", "u1"}, {"testId", "t1"}});
    EXPECT_TRUE(r) << r.error();
    return r ? Json::parse(*r) : Json();
  };
  const auto found = find(blank);
  ASSERT_TRUE(found.is_string()) << found;
  EXPECT_EQ(read_file(found.get<std::string>()).value_or(""), "image /uploads/Screenshot%202024-07-01%20at%2010.11.12%20AM.png");
  EXPECT_EQ(find(wide), (folder / "wide.png").string());
  for (const auto& address : refused) EXPECT_TRUE(find(address).is_null()) << address;
}

TEST(ImageCache, TaskLevelFailures) {
  TempDir dir;
  const TestList one = list_from(Json::parse(R"([{"overview":{"ot_id":"t"},"details":{}}])"));
  // The explicit length 3 keeps the NUL inside the string; without it the literal would end at
  // "a".
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                 std::string("a\\b"), std::string("a\0b", 3)}) {
    auto r = process_test_images(dir.path(), one, bad, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Invalid user id: it cannot name an image folder");
  }
  // Has to stand before the next call, which creates this folder. It shows that a bad id is turned
  // down before anything is made on disk.
  EXPECT_FALSE(std::filesystem::exists(dir / "27012022"));
  // An empty list is no failure, and the user's folder is made all the same.
  ASSERT_TRUE(process_test_images(dir.path(), {}, "u", {}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "27012022" / "u"));
  std::ofstream(dir / "27012022" / "file") << "x";
  // The base path is a plain file here, so no folder can be made below it and the system's own
  // error text comes through.
  auto blocked = process_test_images(dir.path() / "27012022" / "file", one, "u", {});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "Failed to create image directory: Not a directory (os error 20)");
}

TEST(ImageCache, DownloadErrorsAndCacheHits) {
  TempDir dir;
  HttpServer server(image_server);
  const auto u = server.base_url();
  // Flattens the result to "ok <path>" or "err <message>", so one comparison covers both outcomes.
  auto err = [&](const std::string& url, const std::filesystem::path& folder) {
    auto r = download_image_with_cache(url, folder, {});
    return r ? "ok " + *r : "err " + r.error().message;
  };
  EXPECT_EQ(err(u + "/missing.png", dir.path()), "err Server returned status: 404 Not Found");
  // Only the start is compared, as the rest of the message comes from the transport.
  EXPECT_EQ(err(u + "/cut.png", dir.path()).rfind("err Failed to read bytes: ", 0), 0u);
  EXPECT_EQ(err("http://127.0.0.1:1/x.png", dir.path()).rfind("err Failed to download: ", 0), 0u);
  EXPECT_EQ(err("file:///etc/passwd", dir.path()).rfind("err Failed to download: unsupported URL", 0), 0u);
  // The download does not create its target folder; process_test_images has to do that first.
  EXPECT_EQ(err(u + "/a.png", dir / "gone"), "err Failed to write file: No such file or directory (os error 2)");
  // Nothing partial is left under any name.
  EXPECT_TRUE(names_in(dir.path()).empty());
  // Taken after the failures above, so the checks below count only their own requests.
  const auto before = server.requests().size();

  // Anything already there counts as the image, without a request.
  ASSERT_TRUE(create_dirs(dir / "a.png"));
  EXPECT_EQ(err(u + "/a.png", dir.path()), "ok " + (dir / "a.png").string());
  // An empty file counts as well: presence decides, not size or content.
  std::ofstream(dir / "b.jpg") << "";
  EXPECT_EQ(err(u + "/b?x=1", dir.path()), "ok " + (dir / "b.jpg").string());
  EXPECT_EQ(server.requests().size(), before);
  EXPECT_EQ(err(u + "/new.png", dir.path()), "ok " + (dir / "new.png").string());
  // The counter does move for a name not yet there, which shows that the unchanged count above
  // meant real hits.
  EXPECT_EQ(server.requests().size(), before + 1);
}

// A fresh data folder with one test's image folder already made. dir has to stay the first member,
// because runner and folder are initialised from it in the order of declaration.
struct Lookup {
  TempDir dir;
  CommandRunner runner{dir.path()};
  std::filesystem::path folder = dir / "27012022" / "u1" / "t1";

  Lookup() { EXPECT_TRUE(create_dirs(folder)); }
  void touch(const std::string& name) const { std::ofstream(folder / name) << "x"; }
  // Gives "err ...", "null" or the bare file name. The folder is stripped because the temporary
  // path differs from run to run.
  std::string find(const std::string& url, const std::string& user = "u1", const std::string& test = "t1") {
    Json args{{"s3Url", url}, {"userId", user}, {"testId", test}};
    auto r = runner.call("find_cached_image", args);
    // Asked with the same arguments each time, so every lookup in these tests also checks the
    // yes/no command.
    auto c = runner.call("check_image_cache", args);
    if (!r) return "err " + r.error();
    // The yes/no form always agrees with the path form.
    EXPECT_TRUE(c);
    EXPECT_EQ(*c, *r == "null" ? "false" : "true") << url;
    if (*r == "null") return "null";
    return std::filesystem::path(Json::parse(*r).get<std::string>()).filename().string();
  }
};

TEST(ImageLookup, MatchesByTheSafeKeyWhateverTheExtension) {
  struct Case {
    std::vector<std::string> files;
    const char* url;
    const char* found;
  };
  // The address's path becomes a safe key, "img/a.jpg" to "img_a.jpg", and a file matches when its
  // stem equals the key's stem, "img_a". If none does, the legacy name is tried: the whole file
  // name with the address's extension once more, "img_a.jpg.jpg".
  const std::vector<Case> cases = {
      {{"img_a.png"}, "https://h/img/a.jpg", "img_a.png"},
      {{"img_a"}, "https://h/img/a.jpg", "img_a"},
      {{"img_a."}, "https://h/img/a.jpg", "img_a."},
      {{"img_a.jpg.jpg"}, "https://h/img/a.jpg", "img_a.jpg.jpg"},    // the legacy double extension
      {{"img_a.png.png"}, "https://h/img/a.jpg", "null"},             // legacy uses the address's extension
      {{"img_a.jpg.jpg"}, "https://h/img/a.jpg.jpg", "img_a.jpg.jpg"},
      {{"other.jpg", "img_ab.jpg"}, "https://h/img/a.jpg", "null"},
      {{"bm90IGEgdXJs.jpg"}, "not a url", "bm90IGEgdXJs.jpg"},
      // An address without a path is stored as ".jpg", a name whose stem is the whole name.
      {{".jpg"}, "https://h?x", "null"},
      {{".~part-00ff00ff00ff00ff"}, "https://h", "null"},              // a download in progress
      {{".tmp-00ff00ff00ff00ff"}, "https://h", "null"},                // a write in progress
      {{"tests_q1_photo_20one.webp"}, "https://cdn/tests/q1/photo%20one.png?sig=1", "tests_q1_photo_20one.webp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A new folder for each case, so files of an earlier case cannot match.
    Lookup l;
    for (const auto& f : c.files) l.touch(f);
    EXPECT_EQ(l.find(c.url), c.found);
  }
}

TEST(ImageLookup, WhatTheScanPassesOver) {
  Lookup l;
  // Not regular files: a folder, a dangling link; a link to a file counts.
  ASSERT_TRUE(create_dirs(l.folder / "img_a.jpg"));
  std::filesystem::create_symlink(l.folder / "nowhere", l.folder / "img_a.png");
  // Both names have the right stem, so it is the kind of entry that rules them out.
  EXPECT_EQ(l.find("https://h/img/a.jpg"), "null");
  // The legacy step takes anything under its name, a folder included.
  ASSERT_TRUE(create_dirs(l.folder / "img_a.jpg.jpg"));
  EXPECT_EQ(l.find("https://h/img/a.jpg"), "img_a.jpg.jpg");

  Lookup linked;
  linked.touch("target.bin");
  std::filesystem::create_symlink(linked.folder / "target.bin", linked.folder / "pic.gif");
  // The link's own name is matched and reported, not that of its target.
  EXPECT_EQ(linked.find("https://h/pic.png"), "pic.gif");

  Lookup bad_name;
  // The byte 0xFF is not valid UTF-8. The address keeps its escape, so its key is "pic_FF.png"
  // with the stem "pic_FF", which neither file has.
  bad_name.touch("pic\xff.png");
  bad_name.touch(std::string("pic\xff"));
  EXPECT_EQ(bad_name.find("https://h/pic%FF.png"), "null");
}

TEST(ImageLookup, IdsThatCannotNameFoldersGiveNull) {
  Lookup l;
  l.touch("a.png");
  // The control case: the address is found under good ids, so the nulls below come from the ids
  // alone.
  EXPECT_EQ(l.find("https://h/a.png"), "a.png");
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("u1/t1"),
                                 std::string("a\\b"), std::string("u1\0", 3)}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(l.find("https://h/a.png", bad, "t1"), "null");
    // The test id follows the same rule as the user id, and a bad one is answered with null, not
    // with an error.
    EXPECT_EQ(l.find("https://h/a.png", "u1", bad), "null");
  }
  // Ids that are valid but have no folder look just like an image that is not cached.
  EXPECT_EQ(l.find("https://h/a.png", "u2", "t1"), "null");
  EXPECT_EQ(l.find("https://h/a.png", "u1", "t9"), "null");
  // A test folder that is a file cannot be listed: the legacy step still runs.
  std::ofstream(l.dir / "27012022" / "u1" / "flat") << "x";
  // The legacy path would be "flat/a.png.png", which cannot exist below a file, so the answer is
  // still null.
  EXPECT_EQ(l.find("https://h/a.png", "u1", "flat"), "null");
}

}  // namespace
}  // namespace tamsket::online_tests
