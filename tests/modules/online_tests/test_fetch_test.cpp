// fetch_test_v2 through the real dispatcher, against loopback stand-ins for the probe
// page and the platform server.
#include "modules/online_tests/test_fetch.hpp"

#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A loopback port with nothing listening (bound once, then released).
std::string closed_port_url() {
  // Callers rely on connections to this address being refused at once, unlike SilentSocket, where
  // they are taken up and left waiting.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed address leaves sin_port at 0, which asks the kernel to pick a free port;
  // getsockname then reads back the number it chose.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // sin_port is in network byte order, hence ntohs. The result has no trailing slash, so it fits
  // as a server URL as it stands, and callers that need a probe page add "/".
  return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// Accepts connections into its backlog and never answers.
class SilentSocket {
 public:
  // There is no accept call on purpose: after listen the kernel completes the handshake by itself,
  // so a client connects, sends its request and then waits for an answer. That reaches the timeout
  // of a client rather than its connect error.
  SilentSocket() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
  }
  ~SilentSocket() { ::close(fd_); }
  const std::string& url() const { return url_; }

 private:
  // Owned by this object and closed in its destructor, so the object has to outlive the request
  // that is meant to hang on it.
  int fd_;
  std::string url_;
};

// The first record has a null "attempts", an unknown key and a fractional mark; the second has
// nothing but an overview. Together with "meta" beside "data", this lets one answer show what is
// kept, what is left out and what is ignored.
const char* const kList = R"({"data":[
  {"overview":{"ot_id":"t1","ot_title":"Algebra","ot_total_marks":100,"cat_id":"c1"},
   "details":{"ot_id":"t1","questions":[{"otq_id":"q1","otq_marks":2.5,"options":[]}]},
   "attempts":null, "server_only":"dropped"},
  {"overview":{"ot_id":"t2"}}],
  "meta":{"page":1}})";

// Declaration order matters: members are destroyed in reverse, so the runner goes first, then both
// servers, and the directory that the runner works in goes last.
struct Fixture {
  TempDir dir;
  // Stands in for the probe page and answers 204 with no body, so a test is online unless it
  // passes a probe address of its own.
  HttpServer probe{[](const ServerRequest&) { return ServerResponse{204}; }};
  HttpServer server;
  CommandRunner runner;

  // The handler plays the platform server. An empty probe_url selects the fixture's own probe, and
  // a test can shorten stall_timeout so that it need not wait for the default.
  explicit Fixture(HttpServer::Handler handler, std::string probe_url = {},
                   std::chrono::milliseconds stall_timeout = kTestListStallTimeout)
      : server(std::move(handler)), runner(dir.path()) {
    // The options are complete before OnlineTests is built from them and registered in the app
    // state, which must happen before the first call of the command.
    OnlineTestsOptions options;
    options.probe_url = probe_url.empty() ? probe.base_url() + "/" : probe_url;
    options.list_stall_timeout = stall_timeout;
    runner.app().state().manage(std::make_shared<OnlineTests>(options));
  }

  // The token and domainFlag come out again as the Authorization and X-School-Identifier headers,
  // which the first test compares with these values.
  Json args(const std::string& user = "u1") const {
    return Json{{"token", "tok-123"}, {"userId", user}, {"serverUrl", server.base_url()}, {"domainFlag", "school-a"}};
  }
  // The part of the name before ".json" is also the key the cache commands use, for example
  // "u1-tests-list-v2". The suffix adds 19 characters to the user id.
  std::filesystem::path cache_file(const std::string& user = "u1") const {
    return dir / "cache" / (user + "-tests-list-v2.json");
  }
  // A failed ASSERT in a helper returns from the helper alone, so the calling test is marked as
  // failed but goes on running.
  void write_cache(const std::string& text, const std::string& user = "u1") const {
    ASSERT_TRUE(create_dirs(dir / "cache"));
    ASSERT_TRUE(atomic_write(cache_file(user), text));
  }
  std::string cache_text(const std::string& user = "u1") const {
    auto t = read_file(cache_file(user));
    return t ? *t : "<none>";
  }
};

ServerResponse json_body(int status, std::string body) {
  ServerResponse r{status};
  r.headers = {{"Content-Type", "application/json"}};
  r.body = std::move(body);
  return r;
}

// Follows one successful fetch all the way: the answer to the caller, the requests sent, the file
// written, and that file seen through the cache commands.
TEST(FetchTests, OnlineFetchAnswersWritesTheCacheAndSendsTheHeaders) {
  Fixture f([](const ServerRequest&) { return json_body(200, kList); });
  auto r = f.runner.call("fetch_test_v2", f.args());
  ASSERT_TRUE(r) << r.error();
  auto answer = OrderedJson::parse(*r);
  // rfind with start 0 matches at the very beginning or not at all, so this is a prefix test. It
  // looks at the raw text because the order of the keys is part of what is expected.
  EXPECT_EQ(r->rfind(R"({"status":"success","message":null,"data":[{"overview":{"ot_id":"t1","ot_title":"Algebra",)", 0), 0u)
      << *r;
  ASSERT_EQ(answer["data"].size(), 2u);
  // An optional member that arrives as null or not at all is left out of the answer rather than
  // written as null; the unknown "server_only" is dropped as well.
  EXPECT_FALSE(answer["data"][0].contains("attempts"));
  EXPECT_FALSE(answer["data"][0].contains("server_only"));
  EXPECT_FALSE(answer["data"][1].contains("details"));
  EXPECT_EQ(answer["data"][0]["details"]["questions"][0]["otq_marks"].dump(), "2.5");

  auto requests = f.server.requests();
  // One call makes one request to the server and one to the probe; a retry or a second probe would
  // show up in these counts.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/sapi/v1/sync/test");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-123");
  EXPECT_EQ(requests[0].header("x-school-identifier"), "school-a");
  EXPECT_EQ(requests[0].header("user-agent"), "");
  EXPECT_EQ(f.probe.requests().size(), 1u);

  // The cache holds the records as written again, every object's keys in byte order.
  const auto cached = f.cache_text();
  // Byte order puts "data" before "timestamp", "details" before "overview" and "ot_campus_id"
  // first within the details. The answer above starts with "overview" and "ot_id" instead, so the
  // two texts differ although their records are equal.
  EXPECT_EQ(cached.rfind(R"({"data":[{"details":{"ot_campus_id":null,)", 0), 0u) << cached;
  EXPECT_EQ(cached.find("server_only"), std::string::npos);
  EXPECT_EQ(cached.find('\n'), std::string::npos);
  auto wrapper = Json::parse(cached);
  // The timestamp is in milliseconds since the epoch. It may not lie in the future and must be
  // less than 600,000 ms, ten minutes, old, which would catch a value written in seconds.
  ASSERT_TRUE(wrapper["timestamp"].is_number_unsigned());
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(wrapper["timestamp"].get<std::int64_t>(), now);
  EXPECT_GT(wrapper["timestamp"].get<std::int64_t>(), now - 600'000);
  // Same records as the answer.
  EXPECT_EQ(wrapper["data"], Json::parse(answer["data"].dump()));

  // The cache commands see the same file under the user's key.
  auto keys = f.runner.call("get_all_cache_keys");
  // The key is the file name without its extension.
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, R"(["u1-tests-list-v2"])");
  auto loaded = f.runner.call("load_cache_from_file", {{"key", "u1-tests-list-v2"}});
  ASSERT_TRUE(loaded);
  // The command answers with a JSON string that holds the file's text, so one parse gives back the
  // exact bytes to compare with the file.
  EXPECT_EQ(Json::parse(*loaded).get<std::string>(), cached);
}

TEST(FetchTests, EmptyListIsCachedToo) {
  Fixture f([](const ServerRequest&) { return json_body(200, R"({"data":[]})"); });
  auto r = f.runner.call("fetch_test_v2", f.args());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"({"status":"success","message":null,"data":[]})");
  // Just the start is compared, since the timestamp that follows changes from run to run.
  EXPECT_EQ(f.cache_text().rfind(R"({"data":[],"timestamp":)", 0), 0u);
  // The image task ran with nothing to do but still made the user's folder.
  for (int i = 0; i < 300 && !std::filesystem::exists(f.dir / "27012022" / "u1"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The command answers before the background task is done, hence the polling above. It gives up
  // after 300 rounds of 20 ms, about 6 seconds, and then this check fails instead of the test
  // hanging.
  EXPECT_TRUE(std::filesystem::is_directory(f.dir / "27012022" / "u1"));
}

// A body that cannot be used is an error even when a cached list is at hand, unlike the error
// statuses in the next test, which do fall back to the cache.
TEST(FetchTests, BadBodiesFailAndLeaveTheCacheAlone) {
  struct Case {
    int status;
    const char* body;
    // Compared as a prefix, because the parser's own wording can follow it.
    const char* error_start;
  };
  // A body without "data", be it an object or an array such as [1,2], reads as null where the list
  // should be. The 204 case counts as a success, so its empty body goes to the parser and fails
  // there.
  const std::vector<Case> cases = {
      {200, "<html>not json</html>", "Failed to parse response: "},
      {200, "", "Failed to parse response: "},
      {200, R"({"items":[]})", "Failed to parse tests: invalid type: null, expected a sequence"},
      {200, R"({"data":{}})", "Failed to parse tests: invalid type: map, expected a sequence"},
      {200, R"({"data":"x"})", R"(Failed to parse tests: invalid type: string "x", expected a sequence)"},
      {200, R"([1,2])", "Failed to parse tests: invalid type: null, expected a sequence"},
      {200, R"({"data":[{},{},{"overview":{"cat_id":5}}]})",
       "Failed to parse tests: invalid type: integer `5`, expected a string"},
      {204, "", "Failed to parse response: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Fixture f([&](const ServerRequest&) { return json_body(c.status, c.body); });
    // A usable cache is put in place first. The error together with the unchanged text shows that
    // it was neither served nor overwritten.
    f.write_cache(R"({"data":[],"timestamp":1})");
    auto r = f.runner.call("fetch_test_v2", f.args());
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << r.error();
    EXPECT_EQ(f.cache_text(), R"({"data":[],"timestamp":1})");
  }
}

// Each status is tried twice on the same fixture, first with no cache file and then with one, so
// the order of the two calls matters.
TEST(FetchTests, ServerErrorsFallBackToTheCache) {
  struct Case {
    int status;
    const char* error;
  };
  const std::vector<Case> cases = {
      {404, "Server error: 404 Not Found"},
      {503, "Server error: 503 Service Unavailable"},
      {500, "Server error: 500 Internal Server Error"},
      {599, "Server error: 599 <unknown status code>"},
      {302, "Server error: 302 Found"},  // a redirect without a target
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // The body is a valid empty list, so a fetch that overlooked the status would succeed and be
    // caught here.
    Fixture f([&](const ServerRequest&) { return json_body(c.status, R"({"data":[]})"); });
    auto without = f.runner.call("fetch_test_v2", f.args());
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error(), c.error);
    EXPECT_FALSE(std::filesystem::exists(f.cache_file()));
    // A copy the interface wrote, years old, is still served.
    f.write_cache(R"({"timestamp":1,"data":[{"overview":{"ot_id":"old"}}]})");
    auto with = f.runner.call("fetch_test_v2", f.args());
    ASSERT_TRUE(with) << with.error();
    auto answer = Json::parse(*with);
    EXPECT_EQ(answer["status"], "success");
    EXPECT_EQ(answer["message"], "Loaded from cache (server error)");
    EXPECT_EQ(answer["data"][0]["overview"]["ot_id"], "old");
    // The text is compared byte for byte: writing the records again would put "data" before
    // "timestamp" and fill in the members this short overview lacks.
    EXPECT_EQ(f.cache_text(), R"({"timestamp":1,"data":[{"overview":{"ot_id":"old"}}]})");
  }
}

TEST(FetchTests, AStalledListFallsBackToTheCache) {
  using std::chrono::milliseconds;
  using Clock = std::chrono::steady_clock;
  // Short enough for a quick test, yet well below the 4000 ms delay and well above the 400 ms
  // pauses used further down.
  const milliseconds bound{1000};
  {
    Fixture f([](const ServerRequest&) {
      auto r = json_body(200, kList);
      r.delay_ms = 4000;
      return r;
    }, {}, bound);
    const auto start = Clock::now();
    auto without = f.runner.call("fetch_test_v2", f.args());
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error(), "Failed to fetch tests: the server did not answer in time");
    EXPECT_FALSE(std::filesystem::exists(f.cache_file()));

    f.write_cache(R"({"timestamp":1,"data":[{"overview":{"ot_id":"old"}}]})");
    auto with = f.runner.call("fetch_test_v2", f.args());
    ASSERT_TRUE(with) << with.error();
    // Two calls that each give up after 1000 ms take about 2 seconds. Waiting for even one answer
    // would cost 4 seconds and break the limit of 3.5.
    EXPECT_LT(Clock::now() - start, milliseconds(3500));  // both calls, neither waiting for the answer
    auto answer = Json::parse(*with);
    EXPECT_EQ(answer["status"], "success");
    EXPECT_EQ(answer["message"], "Loaded from cache (server error)");
    EXPECT_EQ(answer["data"][0]["overview"]["ot_id"], "old");
    EXPECT_EQ(f.cache_text(), R"({"timestamp":1,"data":[{"overview":{"ot_id":"old"}}]})");
  }
  {
    // A slow list whose bytes keep coming is read whole, however long it takes in all.
    std::string big = R"({"data":[{"overview":{"ot_id":"slow","ot_desc":")" + std::string(80 * 1024, 'x') + R"("}}]})";
    Fixture f([&](const ServerRequest&) {
      auto r = json_body(200, big);
      // Each pause of 400 ms is shorter than the bound of 1000 ms, so the stall timer does not
      // fire as long as it starts anew when bytes arrive.
      r.chunk_pause_ms = 400;
      return r;
    }, {}, bound);
    const auto start = Clock::now();
    auto r = f.runner.call("fetch_test_v2", f.args());
    ASSERT_TRUE(r) << r.error();
    // Proves that the transfer as a whole outlasted the bound; otherwise the success above would
    // say nothing about how the time is counted.
    EXPECT_GT(Clock::now() - start, bound);
    auto answer = Json::parse(*r);
    EXPECT_EQ(answer["message"], nullptr);
    EXPECT_EQ(answer["data"][0]["overview"]["ot_id"], "slow");
  }
}

TEST(FetchTests, OfflineServesTheCacheOrSaysSo) {
  // Two ways for the probe to fail: a port that refuses the connection, and port 0, which cannot
  // be connected to.
  for (const auto& probe : {closed_port_url() + "/", std::string("http://127.0.0.1:0/")}) {
    SCOPED_TRACE(probe);
    Fixture f([](const ServerRequest&) { return json_body(200, kList); }, probe);
    auto none = f.runner.call("fetch_test_v2", f.args());
    ASSERT_TRUE(none) << none.error();
    // Being offline with no cache is a normal answer with status "failed", not a command error, so
    // callers have to look at the status.
    EXPECT_EQ(*none, R"({"status":"failed","message":"No internet connection and no cached data","data":null})");
    EXPECT_TRUE(std::filesystem::is_directory(f.dir / "cache"));

    f.write_cache(R"({"data":[{"overview":{"ot_id":"c"},"details":null}],"timestamp":5})");
    auto cached = f.runner.call("fetch_test_v2", f.args());
    ASSERT_TRUE(cached) << cached.error();
    auto answer = OrderedJson::parse(*cached);
    EXPECT_EQ(answer["message"], "Loaded from cache (offline)");
    EXPECT_EQ(answer["data"][0]["overview"]["ot_id"], "c");
    // Cached records pass through the same reading and writing as fetched ones, so a null
    // "details" in the file is missing from the answer.
    EXPECT_FALSE(answer["data"][0].contains("details"));
    // After a failed probe the server is not contacted at all, although it is up and would answer.
    EXPECT_TRUE(f.server.requests().empty());
  }
}

TEST(FetchTests, DamagedCacheFailsWithoutBeingReplaced) {
  struct Case {
    std::string content;  // "<dir>" puts a folder in the file's place
    const char* error;
  };
  // The wrapper is parsed first and its "data" after that, with a different error text for each. A
  // missing "data" reads as null, and the bytes ff fe cannot occur in UTF-8, so that file fails
  // before any parsing.
  const std::vector<Case> cases = {
      {"not json", "Failed to parse cache wrapper: "},
      {R"({"timestamp":1})", "Failed to parse cached tests: invalid type: null, expected a sequence"},
      {R"({"data":{"a":1}})", "Failed to parse cached tests: invalid type: map, expected a sequence"},
      {"\xff\xfe", "Failed to read cache: stream did not contain valid UTF-8"},
      {"<dir>", "Failed to read cache: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // The probe fails, so the cache is the one source left and its damage has to surface as the
    // error.
    Fixture f([](const ServerRequest&) { return json_body(500, ""); }, closed_port_url() + "/");
    if (c.content == "<dir>") {
      ASSERT_TRUE(create_dirs(f.cache_file()));
    } else {
      f.write_cache(c.content);
    }
    auto r = f.runner.call("fetch_test_v2", f.args());
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
    // A folder has no text to compare, so that case checks the error alone.
    if (c.content != "<dir>") {
      EXPECT_EQ(f.cache_text(), c.content);
    }
  }
}

TEST(FetchTests, AnyProbeAnswerMeansOnline) {
  TempDir dir;
  HttpServer failing_probe([](const ServerRequest&) { return json_body(500, "down"); });
  HttpServer server([](const ServerRequest&) { return json_body(200, R"({"data":[]})"); });
  CommandRunner runner(dir.path());
  OnlineTestsOptions options;
  options.probe_url = failing_probe.base_url() + "/";
  runner.app().state().manage(std::make_shared<OnlineTests>(options));
  auto r = runner.call("fetch_test_v2", Json{{"token", "t"}, {"userId", "u"}, {"serverUrl", server.base_url()},
                                             {"domainFlag", "d"}});
  ASSERT_TRUE(r) << r.error();
  // The probe answered 500, yet the list comes from the server: a null message marks a fresh
  // answer, while an offline call with this empty directory would report "failed".
  EXPECT_EQ(*r, R"({"status":"success","message":null,"data":[]})");
}

TEST(FetchTests, ProbeGivesUpAfterThreeSeconds) {
  SilentSocket silent;
  OnlineTestsOptions options;
  options.probe_url = silent.url();
  OnlineTests tests(options);
  const auto start = std::chrono::steady_clock::now();
  // Called directly and not through the dispatcher, so the time measured is that of the probe
  // alone.
  EXPECT_FALSE(tests.check_internet_connection());
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower limit shows that the probe really waited and was not refused at once; the upper one
  // leaves room for a slow machine around the 3 seconds.
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LE(took, std::chrono::milliseconds(4500));
}

TEST(FetchTests, RequestsThatCannotBeSentFailWithoutTheCache) {
  struct Case {
    std::string server_url;
    std::string token;
    const char* error_start;
  };
  // The first case fails on connecting, the next three on an address without a supported scheme,
  // and the last because a line break cannot stand in a header value.
  const std::vector<Case> cases = {
      {closed_port_url(), "t", "Failed to fetch tests: "},
      {"127.0.0.1:1", "t", "Failed to fetch tests: unsupported URL"},
      {"ftp://127.0.0.1/", "t", "Failed to fetch tests: unsupported URL"},
      {"", "t", "Failed to fetch tests: unsupported URL"},
      {"<server>", "line\nbreak", "Failed to fetch tests: invalid header value for Authorization"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server_url);
    Fixture f([](const ServerRequest&) { return json_body(200, R"({"data":[]})"); });
    // The probe answers and a cache exists, so only the failed request decides the outcome: unlike
    // a stall or an error status, it does not lead to the cached copy.
    f.write_cache(R"({"data":[]})");
    Json args = f.args();
    // "<server>" keeps the fixture's own address, which leaves the token as the one thing wrong
    // with that request.
    if (c.server_url != "<server>") args["serverUrl"] = c.server_url;
    args["token"] = c.token;
    auto r = f.runner.call("fetch_test_v2", args);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << r.error();
    EXPECT_EQ(r.error().find("break"), std::string::npos);  // the token is never shown
    EXPECT_TRUE(f.server.requests().empty());
  }
}

TEST(FetchTests, UserIdMustNameOneFile) {
  Fixture f([](const ServerRequest&) { return json_body(200, R"({"data":[]})"); });
  // The last id is built with an explicit length of 3, since a plain literal would end at its zero
  // byte and become the valid id "a".
  for (const std::string& user : {std::string("../evil"), std::string("a/b"), std::string("a\0b", 3)}) {
    auto r = f.runner.call("fetch_test_v2", f.args(user));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Invalid user id: it must be usable as a file name");
  }
  // The id is refused before anything else happens: no cache folder is made, and neither the probe
  // nor the server sees a request.
  EXPECT_FALSE(std::filesystem::exists(f.dir / "cache"));
  EXPECT_TRUE(f.probe.requests().empty());
  EXPECT_TRUE(f.server.requests().empty());
  // The dispatcher checks the argument kinds first.
  auto missing = f.runner.call("fetch_test_v2", Json{{"token", "t"}, {"userId", "u"}, {"serverUrl", "x"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `domainFlag` for command `fetch_test_v2`: command fetch_test_v2 missing required key domainFlag");
  auto wrong = f.runner.call("fetch_test_v2", Json{{"token", 1}, {"userId", "u"}, {"serverUrl", "x"}, {"domainFlag", "d"}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid args `token` for command `fetch_test_v2`: invalid type: integer `1`, expected a string");
}

// The cache file of a user id of 236 characters is 255 bytes long, the longest name there is.
TEST(FetchTests, LongUserIdsStillGetTheirCacheFile) {
  Fixture f([](const ServerRequest&) { return json_body(200, R"({"data":[]})"); });
  // With the 19 characters of the suffix the names are 235, 249 and 255 bytes long. They leave 20,
  // 6 and 0 bytes spare, so a temporary name made by lengthening the final one would fail at some
  // of these lengths.
  for (std::size_t length : {216u, 230u, 236u}) {
    const std::string user(length, 'u');
    SCOPED_TRACE(length);
    auto r = f.runner.call("fetch_test_v2", f.args(user));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, R"({"status":"success","message":null,"data":[]})");
    EXPECT_EQ(f.cache_text(user).rfind(R"({"data":[],"timestamp":)", 0), 0u);
    auto loaded = f.runner.call("load_cache_from_file", {{"key", user + "-tests-list-v2"}});
    ASSERT_TRUE(loaded);
    EXPECT_NE(*loaded, "null");
  }
}

TEST(FetchTests, HttpsServerWithTheTestCertificate) {
  TempDir dir;
  HttpServer server([](const ServerRequest&) { return json_body(200, R"({"data":[{"overview":{"ot_id":"s"}}]})"); },
                    /*tls=*/true);
  CommandRunner runner(dir.path());
  OnlineTestsOptions options;
  // The same server acts as probe page and platform, so both requests have to get through TLS.
  options.probe_url = server.base_url() + "/";
  // Names the certificate authority file of the test server, against which the client can check
  // the certificate it is shown.
  options.ca_file = server.ca_file().string();
  runner.app().state().manage(std::make_shared<OnlineTests>(options));
  auto r = runner.call("fetch_test_v2", Json{{"token", "t"}, {"userId", "u"}, {"serverUrl", server.base_url()},
                                             {"domainFlag", "d"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(Json::parse(*r)["data"][0]["overview"]["ot_id"], "s");
}

TEST(FetchTests, FetchedImagesAreCachedInTheBackground) {
  // Declared before the fixture, so it is still running while the fixture, and with it the
  // background work, is torn down. The body names the path, which ties each saved file to its
  // address.
  HttpServer images([](const ServerRequest& req) {
    if (req.path == "/img/missing.png") return ServerResponse{404};
    ServerResponse r;
    r.body = "bytes of " + req.path;
    return r;
  });
  const std::string base = images.base_url();
  // A blob is JSON text inside a string, not a nested array. The missing image comes first, so its
  // 404 must not stop the ones after it.
  const std::string blob = to_json_text(Json::array({base + "/img/missing.png", base + "/img/q1.png?v=2"}));
  const std::string option_blob = to_json_text(Json::array({base + "/img/o1.jpg"}));
  Json body = {{"data", Json::array({Json{{"overview", {{"ot_id", "t1"}}},
                                          {"details", {{"questions", Json::array({Json{
                                                                         {"otq_blob", blob},
                                                                         {"options", Json::array({Json{{"oto_blob", option_blob}}})}}})}}}}})}};
  Fixture f([&](const ServerRequest&) { return json_body(200, body.dump()); });
  auto r = f.runner.call("fetch_test_v2", f.args());
  ASSERT_TRUE(r) << r.error();
  // Images are stored per user and per test. The name is "img_" plus the last part of the path
  // without the query, so "/img/q1.png?v=2" becomes "img_q1.png".
  const auto folder = f.dir / "27012022" / "u1" / "t1";
  // Waits for the image of the option, for at most 1500 rounds of 20 ms, which is 30 seconds.
  for (int i = 0; i < 1500 && !std::filesystem::exists(folder / "img_o1.jpg"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_file(folder / "img_q1.png").value_or(""), "bytes of /img/q1.png");
  EXPECT_EQ(read_file(folder / "img_o1.jpg").value_or(""), "bytes of /img/o1.jpg");
  EXPECT_FALSE(std::filesystem::exists(folder / "img_missing.png"));
  // The lookup finds them by address.
  auto found = f.runner.call("find_cached_image", {{"s3Url", base + "/img/q1.png"}, {"userId", "u1"}, {"testId", "t1"}});
  ASSERT_TRUE(found);
  // The address asked for has no "?v=2" although the image was fetched with it, so the query plays
  // no part in the lookup.
  EXPECT_EQ(Json::parse(*found), (folder / "img_q1.png").string());
}

}  // namespace
}  // namespace tamsket::online_tests
