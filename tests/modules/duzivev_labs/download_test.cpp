// Lab downloads against a loopback HTTPS server, through the real command.
#include "modules/duzivev_labs/download.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>

#include <sys/resource.h>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/duzivev_labs/scheme.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::duzivev_labs {
namespace {

namespace fs = std::filesystem;
using testing::HttpServer;
using testing::ServerRequest;
using testing::ServerResponse;

// Tests fill this by position, so {body, {}, 200, true} means body, headers, status, chunked. A
// new field belongs at the end with a default, or those lists shift silently.
struct Served {
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};
  int status = 200;
  bool chunked = false;
  std::optional<std::uint64_t> content_length = std::nullopt;
  int sleep_ms = 0;  // inside the handler, so it counts as in flight
};

// Wires server, command runner and store together over one temporary folder. A test publishes
// bodies with serve(), builds a listing with listed() and package(), then runs the command with
// download() and looks at requests, events and disk.
class LabDownload : public ::testing::Test {
 protected:
  LabDownload()
      : server_([this](const ServerRequest& req) { return answer(req); }, true), runner_(dir_.path()) {
    // The store is given the server's own CA file, so the loopback certificate verifies.
    // CertificatesAreVerified swaps in a store without it.
    store_ = std::make_shared<DuzivevLabs>(dir_.path(), server_.ca_file().string());
    runner_.app().state().manage(store_);
  }

  // Called by the server while a test may still be calling serve(), hence the lock. The entry is
  // copied out and the lock dropped before the sleep, so one slow reply does not hold up the
  // others.
  ServerResponse answer(const ServerRequest& req) {
    Served s;
    {
      std::lock_guard lock(mutex_);
      // Drops the leading slash: "/a.js" finds "a.js". The path is matched as it was sent, so
      // names with blanks have to be registered with %20.
      auto it = files_.find(req.path.substr(1));
      if (it == files_.end()) return ServerResponse{404, {}, "missing"};
      s = it->second;
    }
    int now = ++in_flight_;
    // Raises the maximum without a lock. With seen 2 and now 3, losing the race to another 3
    // reloads seen as 3, and the loop ends because 3 > 3 is false.
    for (int seen = max_in_flight_; now > seen && !max_in_flight_.compare_exchange_weak(seen, now);) {
    }
    if (s.sleep_ms) std::this_thread::sleep_for(std::chrono::milliseconds(s.sleep_ms));
    --in_flight_;
    ServerResponse r{s.status, s.headers, s.body};
    r.chunked = s.chunked;
    r.content_length = s.content_length;
    return r;
  }

  // Replaces any earlier entry for the path, which lets a test change a file between two
  // downloads.
  void serve(const std::string& path, Served s) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(s);
  }

  // A file entry listing the served body's size and digest.
  Json listed(const std::string& path, const std::string& content, Json md5 = "") {
    // An empty digest stands for "compute it", so a test that wants an empty or absent md5 in the
    // listing must overwrite or erase the field afterwards.
    if (md5 == "") md5 = md5_hex(content);
    return Json{{"path", path}, {"size", content.size()}, {"md5", md5}, {"url", server_.base_url() + "/" + path}};
  }

  Json package(Json files, std::int64_t id = 7, std::string entry = "index.html") {
    // The two timestamps differ on purpose: issued_at has to come back as downloaded_at, and a
    // mix-up with updated_at would show.
    return Json{{"lab_id", id},        {"name", "Circuits"}, {"updated_at", "2024-05-01T10:00:00Z"},
                {"issued_at", "2024-06-01T08:00:00Z"}, {"entry", entry}, {"files", std::move(files)}};
  }

  CommandResult download(const Json& pkg) { return runner_.call("duzivev_lab_download", {{"package", pkg}}); }

  // Events pile up over the whole test, so after two downloads of four files this returns eight.
  std::vector<Json> progress_events() {
    std::vector<Json> out;
    for (const auto& e : runner_.events())
      if (e.name == "duzivev-lab-progress") out.push_back(Json::parse(e.payload));
    return out;
  }

  // Takes the path as sent, percent-encoded where needed, and counts from the start of the test,
  // not from the last download.
  std::size_t requests_for(const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path == "/" + path;
    return n;
  }

  // Sorted because directory order is unspecified. A staging folder left in the root would be
  // listed next to the installed labs. The root must exist, or the iterator throws.
  std::vector<std::string> root_entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(store_->labs_root())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  std::mutex mutex_;
  std::map<std::string, Served> files_;
  std::atomic<int> in_flight_{0};
  std::atomic<int> max_in_flight_{0};
  // Declared after the mutex, map and counters its handler uses: members are built in this order
  // and destroyed in reverse, so the handler's state outlives the server.
  HttpServer server_;
  testing::CommandRunner runner_;
  std::shared_ptr<DuzivevLabs> store_;
};

TEST_F(LabDownload, InstallsThreeFilesWithProgress) {
  const std::string html = "<script src=\"js/app.js\"></script>", js = "document.title='ok';", css = "p{}";
  serve("index.html", {html, {{"Content-Type", "text/html"}}});
  serve("js/app.js", {js, {{"Content-Type", "application/x-thing"}}});
  serve("css/site%20main.css", {css});
  // Lists the digest in upper case. It must still match, and the index must hold the lower-case
  // form.
  auto upper = md5_hex(js);
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  auto files = Json::array({listed("index.html", html), listed("js/app.js", js, upper)});
  auto css_entry = listed("css/site main.css", css);
  // The listed path keeps its blank while the address carries %20, so the lab path cannot simply
  // be taken from the address.
  css_entry["url"] = server_.base_url() + "/css/site%20main.css";
  files.push_back(css_entry);
  auto r = download(package(files));
  ASSERT_TRUE(r) << r.error();
  // Compared as text, which pins the field order as well as the values.
  EXPECT_EQ(*r, R"({"lab_id":7,"name":"Circuits","entry":"index.html","updated_at":"2024-05-01T10:00:00Z",)"
                R"("downloaded_at":"2024-06-01T08:00:00Z","total_size":)" +
                    std::to_string(html.size() + js.size() + css.size()) + R"(,"file_count":3})");

  // One event per finished file, whichever finishes first. The bodies are 33, 20 and 3 bytes, none
  // empty, so done_bytes must strictly grow until it reaches 56.
  auto events = progress_events();
  ASSERT_EQ(events.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]["lab_id"], 7);
    EXPECT_EQ(events[i]["done_files"], i + 1);
    EXPECT_EQ(events[i]["total_files"], 3);
    EXPECT_EQ(events[i]["total_bytes"], html.size() + js.size() + css.size());
    if (i) {
      EXPECT_GT(events[i]["done_bytes"], events[i - 1]["done_bytes"]);
    }
  }
  EXPECT_EQ(events[2]["done_bytes"], events[2]["total_bytes"]);
  // Looks at the raw payload, since reading fields by name cannot show the order they were written
  // in.
  EXPECT_EQ(runner_.events().front().payload.substr(0, 26), R"({"lab_id":7,"done_files":1)");

  EXPECT_EQ(root_entries(), std::vector<std::string>{"7"});
  auto index = store_->index(7);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->files.at("js/app.js").md5, md5_hex(js));
  EXPECT_EQ(index->files.at("js/app.js").content_type, "application/x-thing");
  EXPECT_EQ(index->files.at("index.html").content_type, "text/html");
  // No Content-Type header was served for this file, so the index records none instead of guessing
  // from the extension.
  EXPECT_FALSE(index->files.at("css/site main.css").content_type);
  // A lab address without a file name answers with the entry page.
  auto page = store_->serve("GET", "/7/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, html);
  EXPECT_EQ(store_->serve("GET", "/7/css/site%20main.css").body, css);
  // On disk nothing is in the clear.
  for (const auto& e : fs::directory_iterator(store_->lab_dir(7)))
    EXPECT_EQ(std::string(*read_file(e.path())).find("document.title"), std::string::npos);
}

// Listed addresses may hold raw blanks (object keys as uploaded); they are sent percent-encoded.
TEST_F(LabDownload, AddressesWithBlanksAreFetchedAndServed) {
  const std::string html = "<img src=\"media/Screenshot%202024-07-01%20at%2010.11.12%20AM.png\">", png = "PNG";
  serve("index.html", {html});
  serve("media/Screenshot%202024-07-01%20at%2010.11.12%20AM.png", {png});
  auto shot = listed("media/Screenshot 2024-07-01 at 10.11.12 AM.png", png);
  // Raw blanks in the address, while the server knows only the %20 form: a single hit there shows
  // the address was encoded before sending.
  shot["url"] = server_.base_url() + "/media/Screenshot 2024-07-01 at 10.11.12 AM.png";
  auto r = download(package(Json::array({listed("index.html", html), shot})));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(requests_for("media/Screenshot%202024-07-01%20at%2010.11.12%20AM.png"), 1u);
  auto file = answer_lab_request(store_, "GET", "ovxlab://localhost/7/media/Screenshot%202024-07-01%20at%2010.11.12%20AM.png");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, png);

  // A host that IDNA refuses is not fetched at all.
  auto refused = listed("index.html", html);
  // The label after xn-- is not valid Punycode, so the address is rejected while being parsed and
  // the error names the file, not a network failure.
  refused["url"] = "https://xn--a/index.html";
  auto failed = download(package(Json::array({refused}), 8));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "index.html: download failed: invalid URL");
}

TEST_F(LabDownload, AFailedFileLeavesNoStagingAndTheOldCopyServes) {
  serve("index.html", {"v1"});
  serve("css/site.css", {"c1"});
  ASSERT_TRUE(download(package({listed("index.html", "v1"), listed("css/site.css", "c1")})));
  serve("index.html", {"v2"});
  // Only the second file fails. The new index.html is fine by itself, yet must not become visible,
  // because a lab is replaced as a whole or not at all.
  serve("css/site.css", {"gone", {}, 404});
  auto r = download(package({listed("index.html", "v2"), listed("css/site.css", "c2")}));
  EXPECT_EQ(r, err_text("css/site.css: download failed: HTTP 404"));
  EXPECT_EQ(root_entries(), std::vector<std::string>{"7"});
  EXPECT_EQ(store_->serve("GET", "/7/index.html").body, "v1");
  // The busy mark is gone: another download may start.
  serve("css/site.css", {"c2"});
  // Had the failed run kept its mark, this would be refused as already downloading.
  EXPECT_TRUE(download(package({listed("index.html", "v2"), listed("css/site.css", "c2")})));
  EXPECT_EQ(store_->serve("GET", "/7/index.html").body, "v2");
}

TEST_F(LabDownload, BodiesMustMatchTheListedSize) {
  const std::string body = "0123456789";
  struct Case {
    const char* what;
    Served served;
    std::string error;
  };
  // The listing says 10 bytes and the bodies have 11 or 9. With a declared length both directions
  // give one message; a chunked body declares none, so too much and too little are told apart
  // while reading.
  const Case cases[] = {
      {"declared one byte more", {body + "x"}, "a.js: size does not match the listing"},
      {"declared one byte less", {body.substr(1)}, "a.js: size does not match the listing"},
      {"chunked one byte more", {body + "x", {}, 200, true}, "a.js: larger than the listing"},
      {"chunked one byte less", {body.substr(1), {}, 200, true}, "a.js: smaller than the listing"},
      {"server error", {"oops", {}, 503}, "a.js: download failed: HTTP 503"},
  };
  for (const auto& c : cases) {
    serve("index.html", {"i"});
    serve("a.js", c.served);
    // Lists no md5 for a.js, so a wrong body can be refused only for its size or status, not its
    // digest.
    auto pkg = package({listed("index.html", "i"), {{"path", "a.js"}, {"size", body.size()}, {"url", server_.base_url() + "/a.js"}}});
    EXPECT_EQ(download(pkg), err_text(c.error)) << c.what;
  }
  // A chunked body of the right size is fine.
  serve("a.js", {body, {}, 200, true});
  auto pkg = package({listed("index.html", "i"), listed("a.js", body)});
  EXPECT_TRUE(download(pkg));
  // Five failed runs and one good one leave a single folder.
  EXPECT_EQ(root_entries(), std::vector<std::string>{"7"});
}

TEST_F(LabDownload, DigestsAndEncodings) {
  serve("index.html", {"<p>"});
  // The length is spelled out because the fourth byte is NUL; built from the bare literal, the
  // string would stop after three bytes.
  serve("data.gz", {std::string("\x1f\x8b\x08\x00zz", 6), {{"Content-Encoding", "gzip"}}});
  // An identity encoding means the body is as is, so the index must record no encoding, whatever
  // the letter case.
  serve("plain.txt", {"txt", {{"Content-Encoding", "IDENTITY"}}});
  serve("empty.js", {""});
  auto wrong = md5_hex("<p>");
  // Changes one digit to another, so the digest stays well formed and is certain to differ.
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  EXPECT_EQ(download(package({listed("index.html", "<p>", wrong)})), err_text("index.html failed its integrity check"));

  auto no_md5 = listed("plain.txt", "txt");
  no_md5.erase("md5");
  auto empty_md5 = listed("empty.js", "", "");
  // Set after listed(), which would otherwise have filled in the digest of the empty body.
  empty_md5["md5"] = "";
  auto r = download(package({listed("index.html", "<p>"), listed("data.gz", std::string("\x1f\x8b\x08\x00zz", 6)), no_md5,
                             empty_md5}));
  ASSERT_TRUE(r) << r.error();
  auto index = store_->index(7);
  EXPECT_EQ(index->files.at("data.gz").content_encoding, "gzip");
  EXPECT_FALSE(index->files.at("plain.txt").content_encoding);
  // The index holds a digest even where the listing had none; it is computed from the received
  // body.
  EXPECT_EQ(index->files.at("plain.txt").md5, md5_hex("txt"));
  // An empty file still gets a blob of its own, and sealing makes it longer than its content.
  EXPECT_EQ(fs::file_size(store_->lab_dir(7) / blob_name("empty.js")), 28u);
  auto gz = store_->serve("GET", "/7/data.gz");
  // The body stays compressed in the store and is served that way, with the header telling the
  // reader to unpack it.
  EXPECT_EQ(gz.body, std::string("\x1f\x8b\x08\x00zz", 6));
  EXPECT_EQ(gz.headers.back(), (std::pair<std::string, std::string>{"Content-Encoding", "gzip"}));
}

TEST_F(LabDownload, ASecondDownloadReusesUnchangedFiles) {
  std::map<std::string, std::string> content = {{"index.html", "<p>1</p>"}, {"a.js", "1"}, {"b.js", "22"}, {"c.js", "333"}};
  for (const auto& [p, c] : content) serve(p, {c});
  // Captures content by reference, so edits made further down show up in the next listing. A false
  // argument lists c.js with a null md5.
  auto files = [&](bool md5_for_c) {
    Json f = Json::array();
    for (const auto& [p, c] : content) {
      auto e = listed(p, c);
      if (p == "c.js" && !md5_for_c) e["md5"] = nullptr;
      f.push_back(e);
    }
    return f;
  };
  ASSERT_TRUE(download(package(files(false))));
  ASSERT_TRUE(download(package(files(false))));
  EXPECT_EQ(requests_for("index.html"), 1u);
  EXPECT_EQ(requests_for("a.js"), 1u);
  EXPECT_EQ(requests_for("c.js"), 2u);  // no listed digest: always fetched
  auto events = progress_events();
  // Four events for each of the two downloads: files reused from the installed copy count as
  // progress too.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events.back()["done_files"], 4);
  EXPECT_EQ(events.back()["done_bytes"], events.back()["total_bytes"]);
  EXPECT_EQ(store_->serve("GET", "/7/b.js").body, "22");

  // A changed size or a missing installed blob means fetching again.
  content["a.js"] = "1+";
  serve("a.js", {"1+"});
  // The index still names b.js, so reuse has to check that the blob itself is there.
  fs::remove(store_->lab_dir(7) / blob_name("b.js"));
  ASSERT_TRUE(download(package(files(true))));
  EXPECT_EQ(requests_for("a.js"), 2u);
  EXPECT_EQ(requests_for("b.js"), 2u);
  EXPECT_EQ(requests_for("index.html"), 1u);
  EXPECT_EQ(store_->serve("GET", "/7/a.js").body, "1+");
  EXPECT_EQ(store_->serve("GET", "/7/b.js").body, "22");
}

TEST_F(LabDownload, AtMostFourTransfersAtOnce) {
  Json files = Json::array();
  for (int i = 0; i < 10; ++i) {
    auto p = fmt::format("f{}.js", i);
    // Each reply is held for 150 ms so that transfers overlap; instant ones could stay under the
    // limit by luck.
    serve(p, {p, {}, 200, false, std::nullopt, 150});
    files.push_back(listed(p, p));
  }
  auto r = download(package(files, 3, "f0.js"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_LE(max_in_flight_.load(), 4);
  // The floor is only 1, since how many really overlap depends on timing.
  EXPECT_GE(max_in_flight_.load(), 1);
  EXPECT_EQ(progress_events().size(), 10u);
  EXPECT_EQ(progress_events().back()["done_files"], 10);
}

TEST_F(LabDownload, NothingStartsAfterTheFirstFailure) {
  Json files = Json::array();
  serve("f0.js", {"x", {}, 404});
  files.push_back(listed("f0.js", "f0"));
  for (int i = 1; i < 10; ++i) {
    auto p = fmt::format("f{}.js", i);
    // f0 fails at once while f1 to f3 hold the other three slots for 2 s. The freed slot is the
    // only place f4 could start, and the failure must stop it from being used.
    serve(p, {p, {}, 200, false, std::nullopt, i < 4 ? 2000 : 0});
    files.push_back(listed(p, p));
  }
  EXPECT_EQ(download(package(files, 3, "f0.js")), err_text("f0.js: download failed: HTTP 404"));
  for (int i = 4; i < 10; ++i) EXPECT_EQ(requests_for(fmt::format("f{}.js", i)), 0u) << i;
  // The root was created but is empty again: no staging folder and no lab.
  EXPECT_TRUE(root_entries().empty());
}

TEST_F(LabDownload, RefusalsBeforeAnyWork) {
  serve("index.html", {"i"});
  auto bad = package({listed("index.html", "i")}, 0);
  EXPECT_EQ(download(bad), err_text("Invalid lab"));
  auto http = package({listed("index.html", "i")});
  http["files"][0]["url"] = "http://127.0.0.1:1/index.html";
  EXPECT_EQ(download(http), err_text("index.html is not served over https"));
  // Both refusals come before the disk is touched, so neither the labs folder nor the key file
  // exists.
  EXPECT_FALSE(fs::exists(store_->labs_root()));
  EXPECT_FALSE(fs::exists(dir_ / ".duzivev_labs.key"));

  // These fail while the arguments are decoded, before the download itself runs. With only lab_id
  // given, the first missing field reported is name.
  auto unreadable = runner_.call("duzivev_lab_download", {{"package", {{"lab_id", 7}}}});
  EXPECT_EQ(unreadable, err_text("invalid args `package` for command `duzivev_lab_download`: missing field `name`"));
  EXPECT_EQ(runner_.call("duzivev_lab_download", Json::object()),
            err_text("invalid args `package` for command `duzivev_lab_download`: command duzivev_lab_download missing "
                     "required key package"));
}

TEST_F(LabDownload, OneDownloadPerLab) {
  serve("index.html", {"slow", {}, 200, false, std::nullopt, 1500});
  auto first = runner_.start("duzivev_lab_download", {{"package", package({listed("index.html", "slow")})}});
  // Waits up to 30 s for the server to log the request. From then on the 1.5 s reply keeps the
  // first download running while the calls below are made.
  for (int i = 0; i < 3000 && requests_for("index.html") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(requests_for("index.html"), 1u);
  EXPECT_EQ(download(package({listed("index.html", "slow")})), err_text("This lab is already downloading"));
  EXPECT_EQ(runner_.call("duzivev_lab_remove", {{"labId", 7}}), err_text("This lab is downloading"));
  EXPECT_TRUE(first.get());
  // The refused second call sent no request of its own.
  EXPECT_EQ(requests_for("index.html"), 1u);
}

TEST_F(LabDownload, AnAllocationFailureIsAnError) {
  serve("index.html", {"i"});
  // Room for threads and small buffers, not for a 500 MB body.
  std::size_t vm_kb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) vm_kb = std::stoul(line.substr(7));
  // Without a reading, the limit below would be 256 MiB for the whole process, too little for what
  // is already mapped.
  ASSERT_GT(vm_kb, 0u);
  rlimit old{};
  ::getrlimit(RLIMIT_AS, &old);
  rlimit tight = old;
  // VmSize is in kB, so this allows 256 MiB beyond current use, well short of the 500 MiB listed.
  // Only the soft limit changes, which lets it be put back before the checks run.
  tight.rlim_cur = (vm_kb + 256 * 1024) * 1024;
  ::setrlimit(RLIMIT_AS, &tight);
  Json file = {{"path", "index.html"}, {"size", 524'288'000}, {"url", server_.base_url() + "/index.html"}};
  auto r = download(package({file}));
  ::setrlimit(RLIMIT_AS, &old);
  EXPECT_EQ(r, err_text("index.html: download failed: out of memory")) << (r ? *r : r.error());
  // Memory for the listed size is claimed before anything is sent, so the failure costs no
  // request.
  EXPECT_EQ(requests_for("index.html"), 0u);
  EXPECT_TRUE(root_entries().empty());
}

TEST_F(LabDownload, CertificatesAreVerified) {
  serve("index.html", {"i"});
  auto strict = std::make_shared<DuzivevLabs>(dir_.path());  // system trust store only
  // Takes the place of store_ for the command. Both use the same folder, so root_entries() still
  // sees what this one does.
  runner_.app().state().manage(strict);
  auto r = download(package({listed("index.html", "i")}));
  ASSERT_FALSE(r);
  // Only the prefix is compared; the rest is the TLS library's wording.
  EXPECT_TRUE(r.error().starts_with("index.html: download failed: ")) << r.error();
  EXPECT_TRUE(root_entries().empty());
}

}  // namespace
}  // namespace tamsket::duzivev_labs
