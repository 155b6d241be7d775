// The school logo commands through the real dispatcher, against a loopback server.
#include "modules/online_tests/school_logo.hpp"

#include <fstream>

#include <gtest/gtest.h>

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

// A server, a data folder and the real commands for one test. dir comes before runner because
// runner is initialised from it.
struct Logos {
  TempDir dir;
  // Echoes the path, so a file's content shows which address it was fetched from.
  HttpServer server{[](const ServerRequest& req) {
    if (req.path == "/missing.png") return ServerResponse{404};
    ServerResponse r;
    r.body = "logo " + req.path;
    return r;
  }};
  CommandRunner runner{dir.path()};
  std::filesystem::path folder(const std::string& user = "u1") const { return dir / "cache" / "school-logos" / user; }

  // Gives the stored path, or "err " and the message, so that tests can compare plain strings.
  std::string cache(const std::string& url, const std::string& user = "u1") {
    auto r = runner.call("cache_school_logo", {{"logoUrl", url}, {"userId", user}});
    if (!r) return "err " + r.error();
    return Json::parse(*r).get<std::string>();
  }
  // Keeps the answer as raw JSON text, so a successful delete reads "ok null".
  std::string remove(const std::string& user) {
    auto r = runner.call("delete_school_logo", {{"userId", user}});
    return r ? "ok " + *r : "err " + r.error();
  }
};

TEST(SchoolLogo, DownloadsOnceAndNamesTheFileByExtension) {
  Logos l;
  const auto u = l.server.base_url();
  // The base name is fixed and only the extension comes from the address; the query is left out of
  // it.
  EXPECT_EQ(l.cache(u + "/brand/logo.svg?v=1"), (l.folder() / "school_logo.svg").string());
  EXPECT_EQ(read_file(l.folder() / "school_logo.svg").value_or(""), "logo /brand/logo.svg");
  EXPECT_EQ(l.cache(u + "/brand/plain"), (l.folder() / "school_logo.png").string());
  // Two downloads so far. The same count further down proves that the calls in between were
  // answered from disk.
  EXPECT_EQ(l.server.requests().size(), 2u);
  // The same extension is a hit, whatever the address.
  EXPECT_EQ(l.cache(u + "/other/new.svg"), (l.folder() / "school_logo.svg").string());
  // Text without an extension falls back to png, and school_logo.png is already there, so the
  // address is not even checked. Without that file the same text is an error, as
  // FailuresLeaveNoLogoFile shows.
  EXPECT_EQ(l.cache("not an address"), (l.folder() / "school_logo.png").string());
  EXPECT_EQ(l.server.requests().size(), 2u);
  // Another extension lands beside the first.
  EXPECT_EQ(l.cache(u + "/x.jpg"), (l.folder() / "school_logo.jpg").string());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(l.folder())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"school_logo.jpg", "school_logo.png", "school_logo.svg"}));
}

TEST(SchoolLogo, AddressWithBlanksIsSentPercentEncoded) {
  Logos l;
  const auto u = l.server.base_url();
  EXPECT_EQ(l.cache(u + "/schools/North Hill logo.svg?v=1 2"), (l.folder() / "school_logo.svg").string());
  ASSERT_EQ(l.server.requests().size(), 1u);
  // The target holds the query, whose blank is encoded as well; the path echoed into the file does
  // not.
  EXPECT_EQ(l.server.requests()[0].target, "/schools/North%20Hill%20logo.svg?v=1%202");
  EXPECT_EQ(read_file(l.folder() / "school_logo.svg").value_or(""), "logo /schools/North%20Hill%20logo.svg");
  // A host that IDNA refuses is no address: nothing is requested or written.
  EXPECT_EQ(l.cache("https://xn--a/logo.jpg").rfind("err Failed to download logo: invalid URL", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(l.folder() / "school_logo.jpg"));
  EXPECT_EQ(l.server.requests().size(), 1u);
}

TEST(SchoolLogo, FailuresLeaveNoLogoFile) {
  Logos l;
  const auto u = l.server.base_url();
  EXPECT_EQ(l.cache(u + "/missing.png"), "err Server returned status: 404 Not Found");
  EXPECT_EQ(l.cache("http://127.0.0.1:1/a.png").rfind("err Failed to download logo: ", 0), 0u);
  // The folder is still empty here, so the address has to be used and is turned down.
  EXPECT_EQ(l.cache("not an address").rfind("err Failed to download logo: unsupported URL", 0), 0u);
  // The user's folder is made before the download and stays after a failure, but with nothing in
  // it.
  EXPECT_TRUE(std::filesystem::is_directory(l.folder()));
  EXPECT_TRUE(std::filesystem::is_empty(l.folder()));
  // The logos folder cannot be made.
  ASSERT_TRUE(create_dirs(l.dir / "cache"));
  std::ofstream(l.dir / "cache" / "school-logos" / "u1" / "x");
  // Clears the real folder away so that a plain file can take its name; making the user's folder
  // below it then fails.
  std::filesystem::remove_all(l.dir / "cache" / "school-logos");
  std::ofstream(l.dir / "cache" / "school-logos") << "file";
  EXPECT_EQ(l.cache(u + "/a.png"), "err Failed to create logos directory: Not a directory (os error 20)");
}

TEST(SchoolLogo, DeleteRemovesTheUsersFolderOnly) {
  Logos l;
  const auto u = l.server.base_url();
  ASSERT_EQ(l.cache(u + "/a.png", "u1").rfind("err", 0), std::string::npos);
  // A second extension gives u1 two files, so the delete has to clear the folder and not just one
  // name.
  ASSERT_EQ(l.cache(u + "/a.svg", "u1").rfind("err", 0), std::string::npos);
  ASSERT_EQ(l.cache(u + "/a.png", "u2").rfind("err", 0), std::string::npos);
  EXPECT_EQ(l.remove("u1"), "ok null");
  EXPECT_FALSE(std::filesystem::exists(l.folder("u1")));
  EXPECT_TRUE(std::filesystem::exists(l.folder("u2") / "school_logo.png"));
  // Deleting again succeeds, as does deleting for a user who had no logo, so callers need not
  // check first.
  EXPECT_EQ(l.remove("u1"), "ok null");
  EXPECT_EQ(l.remove("nobody"), "ok null");
}

TEST(SchoolLogo, UserIdsThatCannotNameAFolderTouchNothing) {
  Logos l;
  const auto u = l.server.base_url();
  ASSERT_EQ(l.cache(u + "/a.png", "u1").rfind("err", 0), std::string::npos);
  // "u1/.." would lead back to the folder that holds all users' logos, where a delete would take
  // every one of them.
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("u1/.."),
                                 std::string("..\\x"), std::string("u1\0", 3)}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(l.cache(u + "/b.png", bad), "err Invalid user id: it cannot name a logo folder");
    EXPECT_EQ(l.remove(bad), "err Invalid user id: it cannot name a logo folder");
  }
  // Every user's logo is still there.
  EXPECT_TRUE(std::filesystem::exists(l.folder("u1") / "school_logo.png"));
  // Only the first, valid call reached the server; the bad ids were refused before any download.
  EXPECT_EQ(l.server.requests().size(), 1u);
}

}  // namespace
}  // namespace tamsket::online_tests
