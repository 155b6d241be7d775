/*
 * Drives download_file against a local HTTP server and checks the file on disk, the requests the
 * server saw and the events sent out. Together the tests fix how a leftover file is treated:
 * verified and kept, resumed with a range request, or fetched afresh. A pinned digest decides
 * whether a result is accepted. Rows without one need HTTPS and a plausible size. Tests change the
 * server's handler or the fixture's settings before calling the download, and loops over cases use
 * a new fixture each time so that files and events do not mix.
 */
#include <atomic>
#include <fstream>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/bundled_compilers/toolchain_fixture.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/http_status.hpp"
#include "testing/http_server.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr std::uint64_t MiB = 1024 * 1024;

// A xorshift generator with a fixed seed, so the same size gives the same bytes on each run. The
// data has no simple pattern, so a piece resumed at the wrong offset would show up in the
// comparison.
std::string payload(std::size_t size) {
  std::string s(size, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

class Download : public ::testing::Test {
 protected:
  // Declared before server because the server's handler reads it: it has to be built first and
  // destroyed last.
  const std::string bytes = payload(3 * MiB);
  HttpServer server{[this](const ServerRequest& r) { return serve_bytes(r, bytes); }};
  ToolchainFixture fx;

  // The default row agrees with what the server sends in size and digest; tests spoil one field at
  // a time.
  CompilerInfo row(const std::string& path = "/node.tar.xz") const {
    return CompilerInfo{"nodejs", server.base_url() + path, "node", 3 * MiB, ArchiveFormat::TarXz, sha256_hex(bytes)};
  }
  fs::path archive() { return fx.bc().archive_path("node", ArchiveFormat::TarXz); }
  Result<void> download(const CompilerInfo& info) { return fx.bc().download_file(info, archive()); }
  Result<void> download() { return download(row()); }

  // An event without a progress number counts as -1, which fails the lower-bound checks instead of
  // going unnoticed.
  std::vector<int> progress_values() const {
    std::vector<int> out;
    for (const auto& e : fx.events())
      if (e.name == "compiler_download_progress") out.push_back(e.payload.value("progress", -1));
    return out;
  }
  // Some events carry a plain string instead of an object; these are the notes about resuming or
  // skipping.
  std::vector<std::string> bare_lines() const {
    std::vector<std::string> out;
    for (const auto& e : fx.events())
      if (e.payload.is_string()) out.push_back(e.payload.get<std::string>());
    return out;
  }
};

TEST_F(Download, FreshDownloadWithProgress) {
  ASSERT_TRUE(download()) << "";
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("range"), "");
  EXPECT_EQ(reqs[0].header("user-agent"), "OVXSchool-Compiler-Downloader/1.0");
  auto values = progress_values();
  ASSERT_FALSE(values.empty());
  // At most one event for each whole percent from 0 to 100, however many chunks arrive.
  EXPECT_LE(values.size(), 101u);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  // The download fills the range 10 to 55 of the overall progress. Half a file is 10 + 22.5, cut
  // to 32, the figure used in the resume test.
  EXPECT_GE(values.front(), 10);
  EXPECT_EQ(values.back(), 55);
  const auto events = fx.events();
  EXPECT_EQ(events.back().brief(), "downloading|55|Downloading nodejs: 100% (3.0/3.0 MB)");
  EXPECT_EQ(events.back().payload["currentCompiler"], "nodejs");
  EXPECT_TRUE(bare_lines().empty());
}

TEST_F(Download, ResumesAHalfFile) {
  {
    std::ofstream f(archive(), std::ios::binary);
    // Writes the first 1572864 of 3145728 bytes, so the range asked for must be "bytes=1572864-".
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  }
  ASSERT_TRUE(download());
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("range"), fmt::format("bytes={}-", bytes.size() / 2));
  EXPECT_EQ(bare_lines(), std::vector<std::string>{"Resuming from 50%"});
  auto values = progress_values();
  ASSERT_FALSE(values.empty());
  EXPECT_GE(values.front(), 32) << "the first event already counts the resumed half";
}

TEST_F(Download, CompleteVerifiedFileIsNotFetchedAgain) {
  { std::ofstream(archive(), std::ios::binary) << bytes; }
  ASSERT_TRUE(download());
  // Checking the digest of the local file is enough; the server is not contacted at all.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(bare_lines(), std::vector<std::string>{"✓ File already downloaded"});
}

TEST_F(Download, FullSizedButCorruptFileIsRepaired) {
  // As large as the catalogue says but with wrong bytes: the digest, not the size, decides.
  std::string corrupt = bytes;
  // Flips one bit and leaves the length alone, so a check by size would accept the file.
  corrupt[100] ^= 1;
  { std::ofstream(archive(), std::ios::binary) << corrupt; }
  ASSERT_TRUE(download());
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);  // the range is past the end: 416, then one fresh request
  EXPECT_NE(reqs[0].header("range"), "");
  EXPECT_EQ(reqs[1].header("range"), "");
}

TEST_F(Download, EmptyFileCountsAsAbsent) {
  { std::ofstream(archive(), std::ios::binary); }
  ASSERT_TRUE(download());
  // With nothing to resume, the request carries no range and no resume note is sent.
  EXPECT_EQ(server.requests().at(0).header("range"), "");
  EXPECT_TRUE(bare_lines().empty());
}

TEST_F(Download, WholeBodyInAnswerToARangeRewritesTheFile) {
  // This handler ignores the range and sends the whole body. Appending it would leave the 1000 z's
  // in front, so the file has to be started over.
  server.set_handler([this](const ServerRequest&) { return ServerResponse{.body = bytes}; });
  { std::ofstream(archive(), std::ios::binary) << std::string(1000, 'z'); }
  ASSERT_TRUE(download());
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
  EXPECT_LT(progress_values().front(), 32);
}

TEST_F(Download, RangeStartingElsewhereRestartsWithoutRange) {
  server.set_handler([this](const ServerRequest& r) {
    ServerResponse resp{.body = bytes};
    if (!r.header("range").empty()) {
      resp.status = 206;
      // Claims a partial answer that starts at 0 although byte 5000 was asked for. The downloader
      // has to compare the start with its own offset before appending.
      resp.headers.emplace_back("Content-Range", fmt::format("bytes 0-{}/{}", bytes.size() - 1, bytes.size()));
    }
    return resp;
  });
  { std::ofstream(archive(), std::ios::binary) << bytes.substr(0, 5000); }
  ASSERT_TRUE(download());
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
  // The first answer is discarded and a second request is made for the whole file.
  ASSERT_EQ(server.requests().size(), 2u);
}

TEST_F(Download, FailingStatuses) {
  struct Case {
    std::function<ServerResponse(const ServerRequest&)> handler;
    bool partial_before;
    std::string error;
    bool file_after;
  };
  // A 404 leaves the partial file for a later try, while a 416 removes it and asks once more
  // without a range. The last two cases show that second request failing too: its status is the
  // one reported, and the partial file is already gone.
  const Case cases[] = {
      {[](const ServerRequest&) { return ServerResponse{.status = 404, .body = "nope"}; }, true,
       "Download failed with status: 404 Not Found", true},
      {[](const ServerRequest&) { return ServerResponse{.status = 599}; }, false,
       "Download failed with status: 599 <unknown status code>", false},
      {[](const ServerRequest&) { return ServerResponse{.status = 416}; }, true,
       "Download failed with status: 416 Range Not Satisfiable", false},
      {[](const ServerRequest& r) {
         return r.header("range").empty() ? ServerResponse{.status = 503} : ServerResponse{.status = 416};
       },
       true, "Download failed with status: 503 Service Unavailable", false},
  };
  for (const auto& c : cases) {
    ToolchainFixture local;
    server.set_handler(c.handler);
    auto bc = local.bc();
    const auto path = bc.archive_path("node", ArchiveFormat::TarXz);
    if (c.partial_before) std::ofstream(path, std::ios::binary) << bytes.substr(0, 1000);
    auto r = bc.download_file(row(), path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_EQ(fs::exists(path), c.file_after) << c.error;
    if (c.file_after) {
      // The kept part must be unchanged: the body of an error reply may not end up in the archive.
      EXPECT_EQ(read_file(path).value_or(""), bytes.substr(0, 1000));
    }
  }
}

TEST_F(Download, DigestMismatchDeletesTheFile) {
  server.set_handler([](const ServerRequest& r) { return serve_bytes(r, "something else entirely"); });
  auto r = download();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("Checksum mismatch for the nodejs archive")) << r.error().message;
  // Bytes that failed the digest are removed, so the next call does not resume from them.
  EXPECT_FALSE(fs::exists(archive()));
}

TEST_F(Download, ZeroLengthBodyWritesNothingAndFailsTheDigest) {
  server.set_handler([](const ServerRequest&) { return ServerResponse{}; });
  auto r = download();
  ASSERT_FALSE(r);
  // No data means no progress event, and the missing file fails like any other mismatch.
  EXPECT_TRUE(progress_values().empty());
  EXPECT_FALSE(fs::exists(archive()));
}

TEST_F(Download, NoDeclaredLengthUsesTheCatalogueSize) {
  // A chunked reply has no Content-Length, so the percentage is worked out from the catalogue
  // size.
  server.set_handler([this](const ServerRequest&) { return ServerResponse{.body = bytes, .chunked = true}; });
  auto info = row();
  info.expected_size = MiB;  // smaller than the body: percent sticks at 100
  ASSERT_TRUE(download(info));
  auto values = progress_values();
  ASSERT_GE(values.size(), 2u);
  EXPECT_EQ(values.back(), 55);
  // 3 MiB against a catalogue size of 1 MiB would be 300% and a progress of 145 without a cap. Two
  // final values of 55 show the cap. The download still succeeds, since with a pinned digest the
  // size is not what decides.
  EXPECT_EQ(values[values.size() - 2], 55);
}

TEST_F(Download, BrokenTransfersResumeOnTheNextCall) {
  struct Case {
    const char* what;
    ServerResponse first;
  };
  // Both first replies stop after 1 MiB of 3: one drops the connection, the other declares a
  // length it never reaches.
  const Case cases[] = {
      {"closes mid-body", ServerResponse{.body = bytes, .cut_after = bytes.size() / 3}},
      {"announces more than it sends", ServerResponse{.body = bytes.substr(0, MiB), .content_length = bytes.size()}},
  };
  for (const auto& c : cases) {
    ToolchainFixture local;
    std::atomic<int> calls{0};
    // Just the first request gets the broken reply. The counter is atomic because the handler runs
    // on the server's side while the test waits in the download.
    server.set_handler([&](const ServerRequest& r) { return calls++ == 0 ? c.first : serve_bytes(r, bytes); });
    auto bc = local.bc();
    const auto path = bc.archive_path("node", ArchiveFormat::TarXz);
    auto first = bc.download_file(row(), path);
    ASSERT_FALSE(first) << c.what;
    EXPECT_TRUE(first.error().message.starts_with("error sending request for url")) << first.error().message;
    ASSERT_TRUE(fs::exists(path)) << c.what;
    EXPECT_GT(fs::file_size(path), 0u) << c.what;
    auto second = bc.download_file(row(), path);
    ASSERT_TRUE(second) << c.what << ": " << second.error().message;
    EXPECT_EQ(read_file(path).value_or(""), bytes) << c.what;
    // The server's list of requests grows across the cases, so the last one is looked at. Its
    // range proves that the second call resumed rather than starting over.
    EXPECT_NE(server.requests().back().header("range"), "") << c.what;
  }
}

TEST_F(Download, TimeoutKeepsThePartialFile) {
  // The pauses in the first reply must add up to more than these 1.5 seconds for the timeout to
  // strike, while the second reply has none.
  fx.settings().download_http.timeout_ms = 1500;
  std::atomic<int> calls{0};
  server.set_handler([&](const ServerRequest& r) {
    if (calls++ == 0) return ServerResponse{.body = bytes, .chunk_pause_ms = 100};
    return serve_bytes(r, bytes);
  });
  auto first = download();
  ASSERT_FALSE(first);
  EXPECT_NE(first.error().message.find("timed out"), std::string::npos) << first.error().message;
  ASSERT_TRUE(fs::exists(archive()));
  ASSERT_TRUE(download());
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
}

TEST_F(Download, RedirectsAreFollowedUpToTen) {
  server.set_handler([this](const ServerRequest& r) {
    // /hop/N redirects to /hop/N-1; /hop/0 serves the archive.
    if (r.path.starts_with("/hop/")) {
      // Drops the five characters of "/hop/", so "/hop/10" gives 10.
      int n = std::stoi(r.path.substr(5));
      if (n == 0) return serve_bytes(r, bytes);
      return ServerResponse{.status = 302, .headers = {{"Location", fmt::format("/hop/{}", n - 1)}}};
    }
    return ServerResponse{.status = 404};
  });
  // Ten redirects lead from /hop/10 to /hop/0, exactly the limit; /hop/11 needs one more.
  ASSERT_TRUE(download(row("/hop/10")));
  EXPECT_EQ(read_file(archive()).value_or(""), bytes);
  // Without this the verified file would be accepted at once and the redirect limit never reached.
  fs::remove(archive());
  auto eleven = download(row("/hop/11"));
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.error().message.find("redirect"), std::string::npos) << eleven.error().message;
}

TEST_F(Download, RowWithoutPinnedDigestNeedsHttps) {
  auto info = row();
  info.expected_sha256.clear();
  auto r = download(info);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "The nodejs archive has no pinned digest and is not offered over HTTPS: " + info.download_url);
  // Refused by rule before any request, so it is not marked as a network failure.
  EXPECT_FALSE(r.error().network);
  EXPECT_TRUE(server.requests().empty());
}

// A row without a digest (a moving release tag): taken on its HTTPS transfer alone, always
// fetched afresh, whole and of about the catalogue's size.
TEST(DownloadUnpinned, AcceptedOnAWholeHttpsTransferOfTheExpectedSize) {
  // A little over 2 MiB: near enough to a catalogue size of 2 MiB, but far from the 8 MiB and the
  // half MiB of the refused cases.
  const std::string bytes = payload(2 * MiB + 12345);
  struct Case {
    const char* what;
    std::uint64_t catalogue_size;
    std::function<ServerResponse(const ServerRequest&)> serve;
    bool accepted;
    const char* error_start;
  };
  const std::vector<Case> cases = {
      {"whole transfer near the catalogue size", 2 * MiB, [&](const ServerRequest& r) { return serve_bytes(r, bytes); },
       true, ""},
      {"far smaller than the catalogue says", 8 * MiB, [&](const ServerRequest& r) { return serve_bytes(r, bytes); },
       false, "The php archive has an unexpected size ("},
      {"far larger than the catalogue says", MiB / 2, [&](const ServerRequest& r) { return serve_bytes(r, bytes); },
       false, "The php archive has an unexpected size ("},
      {"transfer that breaks off", 2 * MiB,
       [&](const ServerRequest& r) {
         auto resp = serve_bytes(r, bytes);
         resp.cut_after = MiB;
         return resp;
       },
       false, ""},
      {"error status", 2 * MiB, [](const ServerRequest&) { return ServerResponse{404, {}, "gone"}; }, false,
       "Download failed with status: 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument turns on TLS. The server's certificate is then given to the downloader
    // as its trusted authority.
    HttpServer server(c.serve, true);
    ToolchainFixture fx;
    fx.settings().download_http.ca_file = server.ca_file().string();
    auto bc = fx.bc();
    const auto path = bc.archive_path("php", ArchiveFormat::TarGz);
    // A file left from before is never trusted without a digest.
    ASSERT_TRUE(atomic_write(path, "stale bytes"));
    CompilerInfo info{"php", server.base_url() + "/php.tar.gz", "php", c.catalogue_size, ArchiveFormat::TarGz, ""};
    auto r = bc.download_file(info, path);
    ASSERT_EQ(r.has_value(), c.accepted) << (r ? "" : r.error().message);
    if (c.accepted) {
      EXPECT_EQ(read_file(path).value_or(""), bytes);
    } else {
      // An empty error_start matches any message, so for the broken transfer just the failure
      // itself is fixed.
      EXPECT_TRUE(r.error().message.starts_with(c.error_start)) << r.error().message;
      EXPECT_NE(read_file(path).value_or(""), bytes);
    }
    EXPECT_EQ(server.requests().size(), 1u);
    // One request without a range: the stale file is neither resumed nor accepted.
    EXPECT_EQ(server.requests()[0].header("range"), "");
  }
}

TEST(DownloadUnpinned, ARedirectToPlainHttpIsNotFollowed) {
  // The plain server offers exactly the size in the catalogue, so a followed redirect would pass
  // the size check. Its empty request list is what proves that the redirect was refused.
  HttpServer plain([](const ServerRequest& r) { return serve_bytes(r, std::string(MiB, 'p')); });
  HttpServer tls([&](const ServerRequest&) {
    return ServerResponse{302, {{"Location", plain.base_url() + "/php.tar.gz"}}, ""};
  }, true);
  ToolchainFixture fx;
  fx.settings().download_http.ca_file = tls.ca_file().string();
  auto bc = fx.bc();
  const auto path = bc.archive_path("php", ArchiveFormat::TarGz);
  CompilerInfo info{"php", tls.base_url() + "/php.tar.gz", "php", MiB, ArchiveFormat::TarGz, ""};
  auto r = bc.download_file(info, path);
  ASSERT_FALSE(r);
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_FALSE(fs::exists(path) && fs::file_size(path) == MiB);
}

TEST_F(Download, TransportFailuresAreNetworkCausesAndStatusesAreNot) {
  auto refused = row();
  {
    // A port nobody listens on.
    HttpServer gone([](const ServerRequest&) { return ServerResponse{}; });
    // The server is destroyed at the end of this block, so its port is closed by the time the
    // download starts.
    refused.download_url = gone.base_url() + "/node.tar.xz";
  }
  auto r = download(refused);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().network) << r.error().message;

  server.set_handler([](const ServerRequest&) { return ServerResponse{404, {}, "no"}; });
  auto missing = download();
  ASSERT_FALSE(missing);
  // A reply did arrive, so the 404 is not a network cause; the refused connection above is.
  EXPECT_FALSE(missing.error().network) << missing.error().message;
}

TEST(DownloadTls, HttpsWithTheServersCertificate) {
  const std::string bytes = payload(200000);
  HttpServer server([&](const ServerRequest& r) { return serve_bytes(r, bytes); }, true);
  ToolchainFixture fx;
  fx.settings().download_http.ca_file = server.ca_file().string();
  auto bc = fx.bc();
  const auto path = bc.archive_path("java", ArchiveFormat::TarGz);
  // 200000 bytes against a catalogue size of 1 MiB: accepted, because the pinned digest matches.
  CompilerInfo info{"java", server.base_url() + "/jdk.tar.gz", "java", MiB, ArchiveFormat::TarGz, sha256_hex(bytes)};
  ASSERT_TRUE(bc.download_file(info, path));
  EXPECT_EQ(read_file(path).value_or(""), bytes);

  // Without trusting the certificate the request fails before any reply.
  fx.settings().download_http.ca_file.clear();
  // Removes the verified file, which would otherwise let the next call succeed without connecting.
  fs::remove(path);
  auto untrusted = fx.bc().download_file(info, path);
  ASSERT_FALSE(untrusted);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tamsket
