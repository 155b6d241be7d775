// The harness entry points of the online tests, as checks and scripts use them.
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "support/json.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

// What one harness process gave back: its exit code, already decoded from the wait status, and its
// output with stderr folded into stdout.
struct Run {
  int status;
  std::string out;
};

// The text goes through the shell, so callers quote JSON arguments themselves and may add a
// redirection such as "- < script". Reading to the end of the pipe before closing it keeps a
// talkative child from blocking on a full pipe.
Run harness(const std::string& args) {
  std::string cmd = std::string(TAMSKET_HARNESS) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  // Longer output is gathered in rounds: 10000 bytes arrive as 4096, 4096 and 1808. Appending by
  // count keeps any NUL byte in the output.
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  // Closing waits for the child to end, so files it wrote can be checked as soon as this returns.
  int st = ::pclose(p);
  return {WEXITSTATUS(st), out};
}

TEST(OnlineTestsHarness, RewritesRecordsInEitherForm) {
  // The overview is given as a list, so its values fill fields by position: "7" lands in ot_id and
  // the absent fields get defaults.
  auto compact = harness(R"(record TestData compact '{"details":null,"overview":["7"],"x":1}')");
  EXPECT_EQ(compact.status, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check;
  // more fields follow.
  EXPECT_EQ(compact.out.rfind(R"(ok {"overview":{"ot_id":"7","ot_title":"",)", 0), 0u) << compact.out;
  auto value = harness(R"(record OptionDTO value '[["o1"], true]')");
  EXPECT_EQ(value.out,
            R"(ok {"Option":{"oto_blob":"","oto_id":"o1","oto_is_answer":false,"oto_option":"","oto_question_id":""},)"
            R"("is_user_attempted":true})"
            "\n");
  auto bad = harness(R"(record TestList compact '{}')");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "err invalid type: map, expected a sequence\n");
  // Status 2 marks a form word the harness does not know, apart from 1 for a record that cannot be
  // read.
  EXPECT_EQ(harness("record TestData sideways '{}'").status, 2);
}

// A key of 250 characters names a file of 255 bytes: saved, read back and listed.
TEST(OnlineTestsHarness, LongCacheKeysThroughTheProgramsCommands) {
  testing::TempDir dir;
  const std::string data = dir.path().string();
  // A single file name is limited to 255 bytes on common Linux file systems, so this key leaves no
  // room for a further suffix, not even while the file is being written.
  const std::string key(250, 'k');
  // One command to a line, the name first and then its JSON arguments. The order matters, as the
  // load and the listing rely on the save before them.
  const std::string script = "save_cache_to_file {\"key\":\"" + key + "\",\"value\":\"v\"}\n"
                             "load_cache_from_file {\"key\":\"" + key + "\"}\n"
                             "get_all_cache_keys\n";
  const std::string script_file = data + "/script";
  {
    // Closed before the harness starts; text still in the stdio buffer would be missing from the
    // redirected input.
    FILE* f = std::fopen(script_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  // The "-" makes the harness take its commands from standard input. The data folder is a
  // subfolder, which keeps the script file out of it.
  auto run = harness("--data " + data + "/app - < " + script_file);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "ok null\nok \"v\"\nok [\"" + key + "\"]\n");
}

// The program's own fetch for a user id of 236 characters, whose test has an image address
// with blanks: the list is cached under the user's key and the image is found by its address.
TEST(OnlineTestsHarness, FetchWithALongUserIdAndAnImageWithBlanks) {
  std::string list_body;  // set before the first request
  // The list must contain the server's own address, known only once the server exists, so the
  // handler reads list_body by reference. Declared first, the string also outlives the server.
  testing::HttpServer server([&](const testing::ServerRequest& req) {
    testing::ServerResponse r;
    r.body = req.path == "/sapi/v1/sync/test" ? list_body : "image " + req.path;
    return r;
  });
  const std::string image = server.base_url() + "/q/Screenshot 2024-07-01 at 10.11.12 AM.png";
  // otq_blob is a string that itself holds the JSON text of an array, hence the inner
  // to_json_text.
  list_body = Json{{"data", Json::array({Json{{"overview", {{"ot_id", "t1"}}},
                                              {"details", {{"questions", Json::array({Json{{"otq_blob", to_json_text(Json::array({image}))}}})}}}}})}}
                  .dump();
  testing::TempDir dir;
  // The cache key adds the 14 characters of "-tests-list-v2" to the id: 236 + 14 = 250, the
  // longest key tried in the test above. The id also names a folder by itself.
  const std::string user(236, 'u');
  const auto script_file = dir / "script";
  {
    FILE* f = std::fopen(script_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The pause gives the image download time to finish before find_cached_image looks for the
    // file.
    std::fputs(("fetch_test_v2 " + Json{{"token", "t"}, {"userId", user}, {"serverUrl", server.base_url()}, {"domainFlag", "d"}}.dump() + "\n" +
                "sleep 3000\n" +
                "get_all_cache_keys\n" +
                "find_cached_image " + Json{{"s3Url", image}, {"userId", user}, {"testId", "t1"}}.dump() + "\n")
                   .c_str(),
               f);
    std::fclose(f);
  }
  auto run = harness("--data " + (dir / "app").string() + " --probe " + server.base_url() + "/ - < " + script_file.string());
  EXPECT_EQ(run.status, 0) << run.out;
  // The name comes from the percent-encoded path: '/' and '%' both become '_', so a blank turns
  // into "%20" and then "_20". "Screenshot_202024" is therefore "Screenshot", a blank and "2024".
  const auto image_file = dir / "app" / "27012022" / user / "t1" / "q_Screenshot_202024-07-01_20at_2010.11.12_20AM.png";
  std::vector<std::string> lines;
  // Splits at newlines without an empty entry after the last one: "a\nb\n" gives "a" and "b".
  for (std::size_t at = 0; at < run.out.size();) {
    const auto end = run.out.find('\n', at);
    lines.push_back(run.out.substr(at, end - at));
    at = end == std::string::npos ? run.out.size() : end + 1;
  }
  // Four commands but three lines, since sleep prints nothing.
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0].rfind(R"(ok {"status":"success","message":null,"data":[{)", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "ok [\"" + user + "-tests-list-v2\"]");
  EXPECT_EQ(lines[2], "ok " + Json(image_file.string()).dump());
  // The server echoes the path it was sent, so the file's content proves that the blanks travelled
  // as %20.
  EXPECT_EQ(read_file(image_file).value_or(""), "image /q/Screenshot%202024-07-01%20at%2010.11.12%20AM.png");
}

// The program's own fetch: a list with odd questions is served and cached without them,
// and a server that then stalls gives the cached list within the list's bound.
TEST(OnlineTestsHarness, OddQuestionsAndAStalledListThroughTheProgram) {
  // Atomic because the handler reads it on another thread: this one is blocked in harness() while
  // requests are served.
  std::atomic<int> delay_ms{0};
  testing::HttpServer server([&](const testing::ServerRequest&) {
    testing::ServerResponse r;
    r.delay_ms = delay_ms.load();
    // Two kinds of oddity: q1 has null options and is kept with an empty list, while the question
    // whose id is the number 42 is dropped. The second test has no details at all and still stays
    // in the list.
    r.body = R"({"data":[{"overview":{"ot_id":"t1","ot_title":null,"ot_is_active":null,"cat_id":null},)"
             R"("details":{"ot_id":"t1","questions":[{"otq_id":"q1","otq_question_type":"BLANK","options":null},)"
             R"({"otq_id":42,"options":[]}]}},{"overview":{"ot_id":"t2"}}]})";
    return r;
  });
  // A server of its own, without the delay, so the probe still gets a quick answer while the list
  // stalls.
  testing::HttpServer probe([](const testing::ServerRequest&) { return testing::ServerResponse{204}; });
  testing::TempDir dir;
  const auto script_file = dir / "script";
  const std::string fetch =
      "fetch_test_v2 " +
      Json{{"token", "t"}, {"userId", "9"}, {"serverUrl", server.base_url()}, {"domainFlag", "d"}}.dump() + "\n";
  // Both runs are separate processes over the same data folder, so the second can know the list
  // only from disk.
  auto run_script = [&] {
    {
      std::ofstream(script_file) << fetch;
    }
    return harness("--data " + (dir / "app").string() + " --probe " + probe.base_url() + "/ - < " +
                   script_file.string());
  };
  auto fresh = run_script();
  ASSERT_EQ(fresh.status, 0) << fresh.out;
  ASSERT_EQ(fresh.out.rfind("ok ", 0), 0u) << fresh.out;
  // Skips the three characters of "ok ".
  auto answer = Json::parse(fresh.out.substr(3));
  EXPECT_EQ(answer["message"], nullptr);
  ASSERT_EQ(answer["data"].size(), 2u);
  EXPECT_EQ(answer["data"][0]["overview"]["ot_title"], "");
  const auto& questions = answer["data"][0]["details"]["questions"];
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0]["otq_id"], "q1");
  EXPECT_EQ(questions[0]["options"], Json::array());

  // Longer than the 11 seconds allowed below, so a run that waited for the server's answer would
  // fail the time check.
  delay_ms = 12'000;
  const auto start = std::chrono::steady_clock::now();
  auto stalled = run_script();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(stalled.status, 0) << stalled.out;
  auto cached = Json::parse(stalled.out.substr(3));
  EXPECT_EQ(cached["message"], "Loaded from cache (server error)");
  EXPECT_EQ(cached["data"], answer["data"]);
  EXPECT_LT(took, std::chrono::seconds(11));
}

// A crash mid-write leaves temp files in folders that may never be written again; the next
// start removes those old enough to be leftovers, in every folder the online tests write.
TEST(OnlineTestsHarness, StartUpSweepsCrashLeftovers) {
  testing::TempDir dir;
  const auto app = dir / "app";
  const std::vector<std::filesystem::path> folders = {app, app / "cache", app / "cache" / "school-logos" / "u1",
                                                      app / "27012022" / "u1" / "t1"};
  // Three hours back stands for a leftover. The same kind of name with a fresh time must survive,
  // since it may belong to a write still going on.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
  for (const auto& folder : folders) {
    std::filesystem::create_directories(folder);
    for (const char* name : {".tmp-0123456789abcdef", ".~part-0123456789abcdef", "kept.png"}) {
      std::ofstream(folder / name) << "x";
      // Set after the temporary stream has closed the file, because a later write would make the
      // time fresh again.
      std::filesystem::last_write_time(folder / name, old);
    }
    std::ofstream(folder / ".tmp-fedcba9876543210") << "a write going on";
  }
  // Any command would do, as the sweep belongs to the start. The empty list also shows that none
  // of the planted files is taken for a cache key.
  auto run = harness("--data " + app.string() + " get_all_cache_keys");
  EXPECT_EQ(run.out, "ok []\n");
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.string());
    EXPECT_FALSE(std::filesystem::exists(folder / ".tmp-0123456789abcdef"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".~part-0123456789abcdef"));
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".tmp-fedcba9876543210"));
  }
}

}  // namespace
}  // namespace tamsket
