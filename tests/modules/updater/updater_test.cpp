#include "modules/updater/updater.hpp"

#include <fstream>
#include <future>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "context/config.hpp"
#include "modules/updater/deb_package.hpp"
#include "modules/updater/minisign.hpp"
#include "modules/updater/signing.hpp"
#include "modules/updater/version.hpp"
#include "support/crypto.hpp"
#include "support/subprocess.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::updater {
namespace {

using tamsket::testing::HttpServer;
using tamsket::testing::ServerRequest;
using tamsket::testing::ServerResponse;
using tamsket::testing::TempDir;
using testing::SigningKey;

// Gives a fixed text for a success, so comparing it with an expected message fails readably and
// error() is not read from a result that has none.
std::string err(const auto& r) { return r ? std::string("(no error)") : r.error().message; }

TEST(UpdaterVersion, ParsesAndOrdersSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // sign of a <=> b
  };
  // 2.0.0 against 10.0.0 and beta.2 against beta.11 would come out wrong as plain text. A
  // prerelease sorts below its release, a number below a word, and a shorter identifier list below
  // its own extension. What follows + does not count.
  const Case cases[] = {
      {"1.0.10", "1.0.9", 1},      {"1.0.10", "1.0.10", 0},    {"v1.0.11", "1.0.10", 1},
      {"1.1.0", "1.0.99", 1},      {"2.0.0", "10.0.0", -1},    {"1.0.11-beta.1", "1.0.10", 1},
      {"1.0.10-rc.1", "1.0.10", -1}, {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1}, {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1}, {"1.0.10+build.5", "1.0.10", 0},
  };
  for (const auto& k : cases) {
    auto a = Version::parse(k.a), b = Version::parse(k.b);
    ASSERT_TRUE(a && b) << k.a << " " << k.b;
    auto c = *a <=> *b;
    // Ordering values have no printable number, so the result is reduced to -1, 0 or 1 first.
    EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, k.order) << k.a << " vs " << k.b;
  }
  // Leading zeros, empty identifiers and surrounding spaces are errors rather than being tidied
  // up. The last entry has a major number too large for 64 bits.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-a..b", "1.0.0+", " 1.0.0",
                          "1.0.0-01", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(Version::parse(bad)) << bad;
  }
  // The leading v is dropped, while the prerelease and build parts are kept.
  EXPECT_EQ(Version::parse("v2.3.4-rc.1+x")->text(), "2.3.4-rc.1+x");
}

TEST(UpdaterConfig, CarriesTheConfiguredEndpointAndAUsableKey) {
  auto c = config::updater_plugin_config();
  // Comparing the dumped text also pins the order of the keys and that nothing stands between
  // them.
  EXPECT_TRUE(c.dump().starts_with(R"({"active":true,"dialog":false,"endpoints":["https:)")) << c.dump();
  EXPECT_TRUE(c.dump().find(R"(],"pubkey":")") != std::string::npos);
  ASSERT_EQ(c["endpoints"].size(), 1u);
  std::string endpoint = c["endpoints"][0];
  EXPECT_EQ(endpoint.size(), 99u);
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/software/tamsket/{{target}}-{{arch}}/latest.json"));
  std::string key = c["pubkey"];
  // A key file as SigningKey::public_key writes it has a 56-byte comment line, 56 base64
  // characters and a line break, 113 bytes in all, which base64 turns into 152 characters.
  EXPECT_EQ(key.size(), 152u);
  EXPECT_TRUE(parse_public_key(key)) << err(parse_public_key(key));
  EXPECT_EQ(current_arch(), "x86_64");
}

TEST(UpdaterSignature, OnlyTheSignedBytesUnderTheConfiguredKeyVerify) {
  SigningKey key, other;
  auto pub = parse_public_key(key.public_key());
  ASSERT_TRUE(pub) << err(pub);
  const std::string data = "package bytes \x01\x02 " + std::string(10000, 'x');
  const std::string comment = "timestamp:1765800000\tfile:tamsket.deb";
  const std::string good_sig = key.raw_sign(data);
  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    const char* error;  // nullptr: verifies
  };
  std::string flipped = data;
  // Changes the g of "package" into an f and leaves the length alone.
  flipped[5] ^= 1;
  // The two other-key cases fail at different points. other.sign carries its own key id and is
  // refused for that, while the forged file carries our id and gets as far as the signature check.
  // In the forged comment case the package signature is good, but the second signature covers a
  // different comment than the file shows. The short line decodes to 2 bytes where sign writes 74.
  const Case cases[] = {
      {"prehashed", data, key.sign(data), nullptr},
      {"legacy", data, key.sign(data, true), nullptr},
      {"empty package", "", key.sign(""), nullptr},
      {"one bit changed", flipped, key.sign(data), "the update package does not match its signature"},
      {"cut short", data.substr(0, 100), key.sign(data), "the update package does not match its signature"},
      {"other key", data, other.sign(data), "the update was signed with another key than the configured one"},
      {"other key, our key id", data,
       testing::signature_file("Ed", key.key_id(), other.raw_sign(data), comment,
                               other.raw_sign(other.raw_sign(data) + comment)),
       "the update package does not match its signature"},
      {"forged trusted comment", data,
       testing::signature_file("Ed", key.key_id(), good_sig, "timestamp:1\tfile:evil.deb",
                               key.raw_sign(good_sig + comment)),
       "the trusted comment of the update signature is forged"},
      {"unknown algorithm", data, testing::signature_file("Xx", key.key_id(), good_sig, comment, key.raw_sign(good_sig + comment)),
       "the update signature uses an unsupported algorithm"},
      {"not base64", data, "%%%", "the update signature is not valid base64"},
      {"not a signature file", data, base64_encode("hello\n"), "the update signature is not a minisign signature"},
      {"short signature line", data,
       base64_encode("untrusted comment: x\nRUQ=\ntrusted comment: y\n" + base64_encode(std::string(64, 'a')) + "\n"),
       "the update signature is not a minisign signature"},
  };
  for (const auto& k : cases) {
    auto r = verify_signature(k.data, k.signature, *pub);
    if (!k.error) EXPECT_TRUE(r) << k.name << ": " << err(r);
    else EXPECT_EQ(err(r), k.error) << k.name;
  }
  EXPECT_EQ(err(parse_public_key("not base64!")), "the update public key is not valid base64");
  EXPECT_EQ(err(parse_public_key(base64_encode("untrusted comment: x\nRWQ=\n"))),
            "the update public key is not a minisign public key");
}

TEST(UpdaterManifest, ReadsTheEntryOfThePlatformOrSaysWhatIsWrong) {
  const std::string platform = "linux-x86_64";
  auto full = R"({"version":"1.0.11","notes":"Fixes","pub_date":"2026-12-01T10:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://h/p.deb","signature":"c2ln"},"windows-x86_64":{"url":"x","signature":"y"}}})";
  auto r = read_manifest(full, "1.0.10", platform);
  ASSERT_TRUE(r) << err(r);
  // Two layers: the outer result says whether the manifest could be read, the inner optional
  // whether it offers something newer.
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->version, "1.0.11");
  EXPECT_EQ((*r)->current_version, "1.0.10");
  EXPECT_EQ((*r)->url, "https://h/p.deb");
  EXPECT_EQ((*r)->signature, "c2ln");
  EXPECT_EQ((*r)->body, "Fixes");
  EXPECT_EQ((*r)->date, "2026-12-01T10:00:00Z");
  // The raw manifest is kept whole, including the entry for the other platform.
  EXPECT_EQ((*r)->raw_json["platforms"].size(), 2u);
  // Without `platforms`, the url and signature at the top level are used, whatever the platform.
  auto flat = read_manifest(R"({"version":"v2.0.0","url":"https://h/q.deb","signature":"cw=="})", "1.0.10", platform);
  ASSERT_TRUE(flat && flat->has_value()) << err(flat);
  EXPECT_EQ((*flat)->url, "https://h/q.deb");
  // Missing notes stay absent rather than becoming an empty string.
  EXPECT_FALSE((*flat)->body);

  struct Case {
    const char* manifest;
    const char* error;  // nullptr: no update
  };
  // The 1.0.9 manifest has neither url nor signature and still counts as no update, so the version
  // is compared before the entry is looked at. 1.0.11-rc.1 is newer than 1.0.10 and therefore goes
  // on to the missing entry. Errors name the platform only when the manifest has `platforms`.
  const Case cases[] = {
      {R"({"version":"1.0.10","url":"u","signature":"s"})", nullptr},
      {R"({"version":"1.0.9"})", nullptr},
      {R"({"version":"1.0.11-rc.1","platforms":{}})", "the update manifest has no entry for linux-x86_64"},
      {"<html>not json</html>", "the update manifest is not valid JSON"},
      {"[1,2]", "the update manifest is not a JSON object"},
      {R"({"notes":"x"})", "the update manifest has no `version`"},
      {R"({"version":11})", "the update manifest's `version` is not a string"},
      {R"({"version":"latest"})", "the update manifest's version latest is not a semantic version"},
      {R"({"version":"1.0.11","platforms":[]})", "the update manifest's `platforms` is not an object"},
      {R"({"version":"1.0.11","platforms":{"linux-x86_64":{"signature":"s"}}})",
       "the update manifest has no `url` for linux-x86_64"},
      {R"({"version":"1.0.11","platforms":{"linux-x86_64":{"url":"u"}}})",
       "the update manifest has no `signature` for linux-x86_64"},
      {R"({"version":"1.0.11","url":"u"})", "the update manifest has no `signature`"},
  };
  for (const auto& k : cases) {
    auto got = read_manifest(k.manifest, "1.0.10", platform);
    if (!k.error) {
      ASSERT_TRUE(got) << k.manifest << ": " << err(got);
      EXPECT_FALSE(got->has_value()) << k.manifest;
    } else {
      // Compares just the start, so a message may go on after the listed text.
      EXPECT_TRUE(err(got).starts_with(k.error)) << k.manifest << ": " << err(got);
    }
  }
}

// A release server on loopback TLS: the manifest at the endpoint path, the package beside it.
struct ReleaseServer {
  // Member order matters: the signature is computed from key and package while the object is
  // built, and server comes last so that its handler finds the other members ready and is
  // destroyed before them.
  SigningKey key;
  // 300003 bytes, the length the Started event is expected to announce.
  std::string package = std::string(300000, 'p') + "end";
  std::string signature;
  std::string version = "1.0.11";
  int manifest_status = 200;
  std::optional<std::string> manifest_body;
  // The status, headers and transfer settings for the package; answer fills in the body from
  // package.
  ServerResponse package_response;
  bool serve_package_plain = false;
  HttpServer server;

  // The handler reads the members at each request, so a test changes what is served by assigning
  // to them between calls. The signature is made once, here, so a test that changes package
  // afterwards must sign it again or gets a mismatch. The handler captures this, so the object
  // must stay where it was built.
  ReleaseServer() : signature(key.sign(package)), server([this](const ServerRequest& r) { return answer(r); }, true) {}

  std::string base() const { return server.base_url(); }

  // Serves two fixed paths and gives 404 for the rest. The package path keeps 1.0.11 in its name
  // even when a test sets another version.
  ServerResponse answer(const ServerRequest& r) {
    if (r.path == "/software/tamsket/linux-x86_64/latest.json") {
      ServerResponse resp;
      resp.status = manifest_status;
      // A 204 answer carries no body, so the manifest is left out.
      if (manifest_status == 204) return resp;
      resp.headers = {{"Content-Type", "application/json"}};
      resp.body = manifest_body ? *manifest_body : manifest();
      return resp;
    }
    if (r.path == "/pkg/tamsket_1.0.11_amd64.deb") {
      ServerResponse resp = package_response;
      resp.body = package;
      return resp;
    }
    return ServerResponse{404, {}, "not here"};
  }

  // Built anew for each request, because version and signature may have changed and the package
  // address depends on the running server's base URL.
  std::string manifest() const {
    Json m = {{"version", version},
              {"notes", "New things"},
              {"pub_date", "2026-12-15T06:00:00Z"},
              {"platforms",
               {{"linux-x86_64", {{"url", base() + "/pkg/tamsket_1.0.11_amd64.deb"}, {"signature", signature}}}}}};
    return m.dump();
  }

  // By default an installer that takes the package and does nothing with it: the build can
  // update itself, so checks ask the server.
  UpdaterSettings settings(Installer installer = {.install = [](const std::filesystem::path&) -> Result<void> { return {}; }}) const {
    UpdaterSettings s;
    // The placeholders are left for the updater to fill in. Only with linux and x86_64 does the
    // address match the path that answer knows.
    s.endpoints = {base() + "/software/tamsket/{{target}}-{{arch}}/latest.json"};
    s.pubkey = key.public_key();
    s.current_version = "1.0.10";
    s.arch = "x86_64";
    s.http.https_only = true;
    // The server's certificate comes from its own authority, so without this file the client would
    // reject the connection.
    s.http.ca_file = server.ca_file().string();
    s.installer = std::move(installer);
    return s;
  }
};

TEST(UpdaterCheck, FindsANewerVersionAtTheFilledInEndpoint) {
  ReleaseServer rs;
  Updater u(rs.settings());
  auto r = u.check();
  ASSERT_TRUE(r) << err(r);
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->version, "1.0.11");
  EXPECT_EQ((*r)->body, "New things");
  auto reqs = rs.server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/software/tamsket/linux-x86_64/latest.json");
  EXPECT_EQ(reqs[0].header("accept"), "application/json");

  ResourceTable resources;
  auto page = offer_update(resources, **r);
  // The first 95 characters end just after "New in the body. They pin the key order and the
  // spelling of the names the page receives; the rid is 1 because the table was empty.
  EXPECT_EQ(page.dump().substr(0, 95),
            R"({"rid":1,"currentVersion":"1.0.10","version":"1.0.11","date":"2026-12-15T06:00:00Z","body":"New)");
  EXPECT_EQ(page["rawJson"]["version"], "1.0.11");
}

TEST(UpdaterCheck, NoContentOrNoNewerVersionGivesNothing) {
  ReleaseServer rs;
  Updater u(rs.settings());
  // The same Updater is used throughout: each check asks the server again, so changing the
  // server's fields is enough.
  rs.manifest_status = 204;
  auto r = u.check();
  ASSERT_TRUE(r) << err(r);
  EXPECT_FALSE(r->has_value());
  rs.manifest_status = 200;
  // 1.0.10-rc.2 belongs to the running version but sorts below it, so it is not offered either.
  for (const char* v : {"1.0.10", "1.0.9", "0.9.0", "1.0.10-rc.2"}) {
    rs.version = v;
    r = u.check();
    ASSERT_TRUE(r) << err(r);
    EXPECT_FALSE(r->has_value()) << v;
  }
}

TEST(UpdaterCheck, BadEndpointsAreSkippedAndTheLastErrorIsTold) {
  ReleaseServer rs;
  auto s = rs.settings();
  // A dead endpoint and one that answers 500 come first; the third one answers.
  s.endpoints = {"https://127.0.0.1:1/latest.json", rs.base() + "/missing.json",
                 rs.base() + "/software/tamsket/{{target}}-{{arch}}/latest.json"};
  // Once one endpoint gives a good manifest, the errors of those before it are dropped.
  auto r = Updater(s).check();
  ASSERT_TRUE(r) << err(r);
  EXPECT_TRUE(r->has_value());

  // A path that answer does not know, so it gives 404 and this becomes the last error.
  s.endpoints = {rs.base() + "/missing.json"};
  EXPECT_EQ(err(Updater(s).check()),
            "could not fetch a valid update manifest: the update endpoint " + rs.base() + "/missing.json answered status 404");
  // The message shows linux.json, so the placeholder is filled in before the address is refused.
  s.endpoints = {"http://127.0.0.1:1/{{target}}.json"};
  EXPECT_EQ(err(Updater(s).check()),
            "could not fetch a valid update manifest: the update endpoint http://127.0.0.1:1/linux.json does not use https");
  rs.manifest_body = "{\"version\": ";
  EXPECT_TRUE(err(Updater(rs.settings()).check())
                  .starts_with("could not fetch a valid update manifest: the update manifest is not valid JSON"));
  // 1.0.12 is newer than the running version, so the check goes on to the entry and finds no url.
  // Fresh settings are used because s now points at another endpoint.
  rs.manifest_body = R"({"version":"1.0.12"})";
  EXPECT_EQ(err(Updater(rs.settings()).check()),
            "could not fetch a valid update manifest: the update manifest has no `url`");
  // An empty list is an error and not the same answer as having no update.
  s.endpoints.clear();
  EXPECT_EQ(err(Updater(s).check()), "no update endpoint is configured");
}

struct Events {
  std::vector<OrderedJson> seen;
  // The callback keeps a pointer to this object, so the Events must outlive the download it is
  // given to.
  OnDownloadEvent sink() {
    return [this](const OrderedJson& e) { seen.push_back(e); };
  }
  // Adds up the chunk lengths, so tests can compare against the package size however the body was
  // split.
  std::uint64_t progress_total() const {
    std::uint64_t n = 0;
    for (const auto& e : seen)
      if (e["event"] == "Progress") n += e["data"]["chunkLength"].get<std::uint64_t>();
    return n;
  }
};

TEST(UpdaterDownload, StreamsProgressAndAnswersTheVerifiedBytes) {
  ReleaseServer rs;
  // The pause spreads the body out, so that it arrives in several pieces; the test below needs at
  // least two Progress events besides Started and Finished.
  rs.package_response.chunk_pause_ms = 1;
  Updater u(rs.settings());
  auto info = u.check();
  ASSERT_TRUE(info && info->has_value()) << err(info);
  Events ev;
  auto bytes = u.download(**info, ev.sink());
  ASSERT_TRUE(bytes) << err(bytes);
  EXPECT_EQ(*bytes, rs.package);
  // Stops the test here if events are missing, since front() and back() below need a filled list.
  ASSERT_GE(ev.seen.size(), 3u);
  EXPECT_EQ(ev.seen.front().dump(), R"({"event":"Started","data":{"contentLength":300003}})");
  EXPECT_EQ(ev.seen.back().dump(), R"({"event":"Finished"})");
  EXPECT_GT(ev.seen.size(), 3u) << "the body came in more than one chunk";
  EXPECT_EQ(ev.progress_total(), rs.package.size());
  auto reqs = rs.server.requests();
  EXPECT_EQ(reqs.back().header("accept"), "application/octet-stream");

  // Without a length the start says null.
  rs.package_response.chunked = true;
  // The update found earlier is still good for a second download; no new check is needed.
  Events ev2;
  ASSERT_TRUE(u.download(**info, ev2.sink()));
  EXPECT_EQ(ev2.seen.front().dump(), R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(ev2.progress_total(), rs.package.size());
}

// An installer that is a real child: it copies the package where an install would put it.
Installer copying_installer(const std::filesystem::path& dest, std::vector<std::filesystem::path>* staged = nullptr,
                            int exit_code = 0) {
  // dest is copied into the callback, but staged is a plain pointer, so the vector must outlive
  // the installer. When no list is wanted the pointer is null.
  return {.install = [dest, staged, exit_code](const std::filesystem::path& pkg) -> Result<void> {
    if (staged) staged->push_back(pkg);
    // The paths go in as $1 and $2 with "sh" as $0, so names with spaces need no quoting of their
    // own. The chosen exit code is reached only after the copy and the echo succeed; a failed cp
    // ends the chain with its own status.
    auto out = subprocess::run({.argv = {"/bin/sh", "-c", "cp \"$1\" \"$2\" && echo installing >&2 && exit \"$3\"", "sh",
                                         pkg.string(), dest.string(), std::to_string(exit_code)}});
    // A child that could not be run is told by its own error; one that ran and exited with a
    // nonzero status is told by what it wrote to stderr.
    if (!out) return std::unexpected(out.error());
    if (!out->status.success()) return fail("installer failed: " + out->err);
    return {};
  }};
}

TEST(UpdaterInstall, AVerifiedPackageReachesTheInstallerAndTheStagingIsRemoved) {
  ReleaseServer rs;
  TempDir tmp;
  std::vector<std::filesystem::path> staged;
  auto s = rs.settings(copying_installer(tmp / "installed.deb", &staged));
  s.staging_dir = tmp / "staging";
  std::filesystem::create_directories(s.staging_dir);
  s.package_name = "tamsket.deb";
  Updater u(s);
  auto info = u.check();
  ASSERT_TRUE(info && info->has_value());
  Events ev;
  auto done = u.download_and_install(**info, ev.sink());
  ASSERT_TRUE(done) << err(done);
  std::ifstream in(tmp / "installed.deb", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, rs.package);
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0].filename(), "tamsket.deb");
  // The package lies in a subfolder of its own inside the staging folder, hence two steps up.
  EXPECT_EQ(staged[0].parent_path().parent_path(), s.staging_dir);
  EXPECT_TRUE(std::filesystem::is_empty(s.staging_dir)) << "the staging folder is gone";

  // A failing installer is an error, and the staging goes too.
  Updater failing(rs.settings(copying_installer(tmp / "again.deb", nullptr, 3)));
  // Uses the update found by the first Updater, since both have the same key and server. The
  // package is still copied, then exit code 3 makes the install fail with the child's stderr in
  // the message.
  auto bad = failing.download_and_install(**info, ev.sink());
  EXPECT_EQ(err(bad), "installer failed: installing\n");
}

TEST(UpdaterInstall, BadPackagesInstallNothing) {
  TempDir tmp;
  struct Case {
    const char* name;
    // Runs on a server that has already signed its intact package, so changing the package alone
    // makes the signature wrong.
    std::function<void(ReleaseServer&)> spoil;
    const char* error;
  };
  // The start of the message tells how far it got: "was not installed" follows a complete download
  // with a bad signature, the others a broken transfer. One case sends 120000 of the 300003 bytes,
  // another announces ten more than it sends.
  const Case cases[] = {
      {"tampered package", [](ReleaseServer& rs) { rs.package[1000] ^= 0x20; },
       "the update was not installed: the update package does not match its signature"},
      {"signed by another key", [](ReleaseServer& rs) { rs.signature = SigningKey().sign(rs.package); },
       "the update was not installed: the update was signed with another key than the configured one"},
      {"signature not base64", [](ReleaseServer& rs) { rs.signature = "!!"; },
       "the update was not installed: the update signature is not valid base64"},
      {"cut short", [](ReleaseServer& rs) { rs.package_response.cut_after = 120000; }, "the update download failed"},
      {"shorter than announced",
       [](ReleaseServer& rs) { rs.package_response.content_length = rs.package.size() + 10; },
       "the update download failed"},
      {"missing", [](ReleaseServer& rs) { rs.package_response.status = 404; },
       "the update download answered status 404"},
  };
  for (const auto& k : cases) {
    ReleaseServer rs;
    auto dest = tmp / (std::string(k.name) + ".deb");
    // Must come before the check, because the signature reaches the updater in the manifest.
    k.spoil(rs);
    Updater u(rs.settings(copying_installer(dest)));
    auto info = u.check();
    // The check succeeds for every case, even with a signature that is not base64: signatures are
    // judged only with the package.
    ASSERT_TRUE(info && info->has_value()) << k.name;
    Events ev;
    auto r = u.download_and_install(**info, ev.sink());
    EXPECT_TRUE(err(r).starts_with(k.error)) << k.name << ": " << err(r);
    EXPECT_FALSE(std::filesystem::exists(dest)) << k.name << ": nothing installed";
  }
}

TEST(UpdaterInstall, PackagesGoOnlyOverHttpsAndOnlyIntoPackagedBuilds) {
  ReleaseServer rs;
  Updater u(rs.settings(copying_installer("/nonexistent/x")));
  // Filled in by hand instead of by a check, so download has to refuse the address by itself.
  UpdateInfo info;
  info.url = "http://127.0.0.1:1/p.deb";
  info.signature = rs.signature;
  EXPECT_EQ(err(u.download(info, [](const OrderedJson&) {})),
            "the update package address http://127.0.0.1:1/p.deb does not use https");
  auto s = rs.settings();
  // info still has the plain http address, yet the key is what gets reported, so the key is read
  // first.
  s.pubkey = "bad";
  EXPECT_EQ(err(Updater(s).download(info, [](const OrderedJson&) {})), "the update public key is not valid base64");

  // An unpackaged build, or a kind it cannot install, is offered nothing: the server is not asked.
  for (const char* kind : {"", "rpm", "appimage"}) {
    // An empty install function is how a build says that it cannot update itself.
    Installer none = package_installer(kind);
    EXPECT_FALSE(none.install) << kind;
    // Counted before the check and compared after it, which shows that the server was not asked at
    // all.
    auto before = rs.server.requests().size();
    auto found = Updater(rs.settings(none)).check();
    ASSERT_TRUE(found) << err(found);
    EXPECT_FALSE(found->has_value()) << kind;
    EXPECT_EQ(rs.server.requests().size(), before) << kind;
    // install refuses on its own too, because a caller can reach it without a check.
    EXPECT_EQ(err(Updater(rs.settings(none)).install(info, "bytes")), "this build cannot install updates");
  }
  EXPECT_TRUE(package_installer("deb").install);
}

TEST(UpdaterResources, UpdatesLiveInTheResourceTableUntilClosed) {
  // A resource of another type, so that a valid rid can be looked up as an update and must be
  // refused.
  struct OtherResource : Resource {};
  ResourceTable resources;
  UpdateInfo a, b;
  a.version = "1";
  b.version = "2";
  auto ra = offer_update(resources, a)["rid"].get<ResourceTable::Rid>();
  auto other = resources.add(std::make_shared<OtherResource>());
  auto rb = offer_update(resources, b)["rid"].get<ResourceTable::Rid>();
  EXPECT_NE(ra, rb);
  EXPECT_EQ(resources.size(), 3u);
  auto found = find_update(resources, rb);
  ASSERT_TRUE(found) << err(found);
  EXPECT_EQ((*found)->info.version, "2");
  // A weak pointer does not keep the update alive. The result of find_update is gone at the end of
  // this statement, which leaves the table as the only owner.
  std::weak_ptr<PendingUpdate> held = *find_update(resources, ra);
  EXPECT_TRUE(resources.close(ra));
  EXPECT_TRUE(held.expired()) << "closing the rid releases the update";
  // A closed rid, one of another type and one never given out all get the same message.
  for (auto rid : {ra, other, ResourceTable::Rid{999}}) {
    EXPECT_EQ(err(find_update(resources, rid)), fmt::format("resource id {} is invalid", rid));
  }
  EXPECT_TRUE(find_update(resources, rb));
}

// A release server offering a newer version, a service against it and the page's resources.
class OfferedUpdate : public ::testing::Test {
 protected:
  ReleaseServer rs;
  TempDir tmp;
  ResourceTable resources;
  // Built from rs and tmp, so it has to be declared after them.
  UpdaterService svc{rs.settings(copying_installer(tmp / "installed.deb"))};

  // `check`, then the update handed to the page as a rid (0, which no resource gets, on failure).
  ResourceTable::Rid check_and_offer() {
    auto found = svc.check();
    // EXPECT, because this function returns a value. The caller has to stop on a rid of 0.
    EXPECT_TRUE(found && found->has_value()) << err(found);
    if (!found || !found->has_value()) return 0;
    return offer_update(resources, **found)["rid"].get<ResourceTable::Rid>();
  }
};

TEST_F(OfferedUpdate, ChecksDownloadsAndInstallsByResourceId) {
  auto rid = check_and_offer();
  ASSERT_NE(rid, 0u);
  auto update = find_update(resources, rid);
  ASSERT_TRUE(update) << err(update);
  // Finding an update is not enough: install works on bytes that an earlier download has verified.
  EXPECT_EQ(err(svc.install(**update)), "the update has not been downloaded");
  Events ev;
  ASSERT_TRUE(svc.download(**update, ev.sink()));
  EXPECT_EQ(ev.progress_total(), rs.package.size());
  EXPECT_FALSE(std::filesystem::exists(tmp / "installed.deb")) << "download alone installs nothing";
  ASSERT_TRUE(svc.install(**update));
  EXPECT_EQ(std::filesystem::file_size(tmp / "installed.deb"), rs.package.size());
  // Installing uses up the verified bytes, so a second install needs another download.
  EXPECT_EQ(err(svc.install(**update)), "the update has not been downloaded") << "installed once";

  // A download that fails verification leaves nothing to install.
  rs.signature = SigningKey().sign(rs.package);
  // A new check is needed, since the update found before still carries the good signature.
  auto again = svc.check();
  ASSERT_TRUE(again && again->has_value());
  auto rid2 = offer_update(resources, **again)["rid"].get<ResourceTable::Rid>();
  EXPECT_NE(rid2, rid);
  auto update2 = find_update(resources, rid2);
  ASSERT_TRUE(update2);
  EXPECT_TRUE(err(svc.download(**update2, ev.sink())).starts_with("the update was not installed"));
  // Bytes that failed verification are not kept, so this reads the same as never having
  // downloaded.
  EXPECT_EQ(err(svc.install(**update2)), "the update has not been downloaded");

  rs.manifest_status = 204;
  auto none = svc.check();
  ASSERT_TRUE(none) << err(none);
  EXPECT_FALSE(none->has_value());
}

// What the page does: check, then `plugin:resources|close` on the rid (the table's close),
// then a download with that rid.
TEST_F(OfferedUpdate, AClosedRidReleasesItsUpdateEvenWhileADownloadRuns) {
  auto rid = check_and_offer();
  ASSERT_NE(rid, 0u);
  ASSERT_TRUE(resources.close(rid));
  EXPECT_EQ(resources.size(), 0u);
  EXPECT_EQ(err(find_update(resources, rid)), fmt::format("resource id {} is invalid", rid));
  EXPECT_FALSE(resources.close(rid)) << "a second close finds nothing";

  // Closed while its download runs: the download ends normally on its own hold, the rid is
  // gone for later calls, and the verified bytes go with the last hold.
  auto rid2 = check_and_offer();
  ASSERT_NE(rid2, 0u);
  // This result shares ownership with the table, so the update stays alive after its rid is
  // closed.
  auto update = find_update(resources, rid2);
  ASSERT_TRUE(update);
  std::weak_ptr<PendingUpdate> held = *update;
  bool closed = false;
  auto done = svc.download(**update, [&](const OrderedJson& e) {
    // Closing from inside the callback makes sure that it happens while the download is running.
    if (e["event"] == "Started") closed = resources.close(rid2);
  });
  EXPECT_TRUE(closed);
  ASSERT_TRUE(done) << err(done);
  EXPECT_TRUE((*update)->verified.has_value());
  EXPECT_EQ(err(find_update(resources, rid2)), fmt::format("resource id {} is invalid", rid2));
  // Resets the shared pointer inside the result. The table gave up its hold when the rid was
  // closed, so this was the last one.
  update->reset();
  EXPECT_TRUE(held.expired());
  EXPECT_FALSE(std::filesystem::exists(tmp / "installed.deb"));
}

// ---- Debian packages -------------------------------------------------------------

std::string read_file(const std::filesystem::path& p) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void write_file(const std::filesystem::path& p, std::string_view text, bool executable = false) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement. A script has to be closed before it
  // is run, as Linux will not execute a file that is open for writing.
  std::ofstream(p, std::ios::binary) << text;
  if (executable) std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

// Falls back to amd64 after recording the failure, so callers still have a name to build packages
// with.
std::string machine_arch() {
  auto a = deb_architecture();
  EXPECT_TRUE(a) << err(a);
  return a ? *a : "amd64";
}

// A real package built with dpkg-deb from a tree with one file.
std::string make_deb(const TempDir& tmp, const std::string& name, const std::string& version, const std::string& arch,
                     const std::string& extra_fields = "") {
  // The folder carries name, version and architecture, so several packages can be built in one
  // TempDir without mixing their files. Any extra fields must end in a line break, as Description
  // follows directly.
  auto tree = tmp / ("tree-" + name + "-" + version + "-" + arch);
  write_file(tree / "DEBIAN/control", fmt::format("Package: {}\nVersion: {}\nArchitecture: {}\nMaintainer: T <t@example.com>\n"
                                                  "{}Description: test package\n test package\n",
                                                  name, version, arch, extra_fields));
  write_file(tree / "usr/share/doc" / name / "README", "x\n");
  auto deb = tmp / (name + "_" + version + "_" + arch + ".deb");
  // --root-owner-group records the files as owned by root, so the test need not run as root to
  // build a normal package.
  auto out = subprocess::run({.argv = {"dpkg-deb", "--root-owner-group", "-Zgzip", "-b", tree.string(), deb.string()}});
  EXPECT_TRUE(out && out->status.success()) << (out ? out->err : err(out));
  return read_file(deb);
}

// The root side stood in for by a script that notes its arguments and answers as told.
struct HelperStandIn {
  std::filesystem::path script, calls;
  // The arguments are logged before the given body runs, so a helper that then fails has still
  // left its trace.
  HelperStandIn(const TempDir& tmp, std::string_view body = "exit 0") : script(tmp / "helper"), calls(tmp / "helper-calls") {
    write_file(script, fmt::format("#!/bin/sh\necho \"$*\" >>'{}'\n{}\n", calls.string(), body), true);
  }
  // No log file means the helper never ran, and this is reported as an empty string.
  std::string seen() const { return std::filesystem::exists(calls) ? read_file(calls) : ""; }
};

// By default it acts as root and needs no pkexec. The default path does not exist, so passing root
// = false alone stands for a machine without pkexec.
Installer deb_installer_for_test(const HelperStandIn& helper, bool root = true, std::filesystem::path pkexec = "/nonexistent/pkexec") {
  return deb_installer({.helper = helper.script, .pkexec = std::move(pkexec), .root = root});
}

UpdaterSettings deb_settings(const ReleaseServer& rs, Installer installer, const std::filesystem::path& staging) {
  auto s = rs.settings(std::move(installer));
  s.staging_dir = staging;
  std::filesystem::create_directories(staging);
  // This name appears in the helper's arguments and in error messages, and the tests below expect
  // it there.
  s.package_name = "tamsket-update.deb";
  return s;
}

TEST(UpdaterDebPackage, OnlyANewerPackageOfThisProgramForThisMachineReachesTheInstaller) {
  TempDir tmp;
  const std::string arch = machine_arch();
  const std::string other_arch = arch == "arm64" ? "amd64" : "arm64";
  struct Case {
    const char* name;
    std::string package;
    std::string error;  // empty: installed
  };
  // The manifest offers 1.0.11 in every case and the running version is 1.0.10; only the package
  // differs. The older package is therefore refused although the manifest looks right.
  const Case cases[] = {
      {"an older signed package offered as newer is refused", make_deb(tmp, "tamsket", "1.0.9", arch),
       "the downloaded package is version 1.0.9, not the offered 1.0.11"},
      {"the running version offered as newer is refused", make_deb(tmp, "tamsket", "1.0.10", arch),
       "the downloaded package is version 1.0.10, not the offered 1.0.11"},
      {"a package for another name is refused", make_deb(tmp, "tamsket-other", "1.0.11", arch),
       "the downloaded package is tamsket-other, not tamsket"},
      {"a package for another architecture is refused", make_deb(tmp, "tamsket", "1.0.11", other_arch),
       fmt::format("the downloaded package is built for {}, not for this machine ({})", other_arch, arch)},
      {"a file that is not a package never reaches the installer", std::string(5000, 'x'),
       "the downloaded update is not a Debian package: 'tamsket-update.deb' is not a Debian format archive"},
      {"the offered version installs", make_deb(tmp, "tamsket", "1.0.11", arch), ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir run;
    ReleaseServer rs;
    rs.package = k.package;
    // Signed again with the configured key, so the signature passes and a refusal can only come
    // from the contents of the package.
    rs.signature = rs.key.sign(rs.package);
    HelperStandIn helper(run);
    Updater u(deb_settings(rs, deb_installer_for_test(helper), run / "staging"));
    auto info = u.check();
    ASSERT_TRUE(info && info->has_value()) << err(info);
    Events ev;
    auto done = u.download_and_install(**info, ev.sink());
    if (k.error.empty()) {
      ASSERT_TRUE(done) << err(done);
      // Just the end is compared, because the folder in front of the file name differs from run to
      // run.
      EXPECT_TRUE(helper.seen().ends_with("/tamsket-update.deb\n")) << helper.seen();
    } else {
      EXPECT_EQ(err(done), k.error);
      EXPECT_EQ(helper.seen(), "") << "the installer never ran";
    }
    EXPECT_TRUE(std::filesystem::is_empty(run / "staging")) << "the staged file is removed";
  }
}

TEST(UpdaterDebPackage, VersionsFollowDpkgsOrder) {
  const std::string arch = machine_arch();
  struct Case {
    const char* version;
    const char* offered;
    const char* running;
    const char* error;
  };
  // A ~ sorts before the end of a version, so 1.0.11~rc1 is older than 1.0.11. Matching the offer
  // is not enough when the running version is the same, and 1.0.12 is refused although it is
  // newer, because 1.0.11 was offered.
  const Case cases[] = {
      {"1.0.11", "1.0.11", "1.0.10", nullptr},
      {"1.0.10", "1.0.10", "1.0.9", nullptr},            // 10 after 9, not before it
      {"1.0.11", "1.0.11", "1.0.11", "the downloaded package's version 1.0.11 is not newer than the running 1.0.11"},
      {"1.0.11~rc1", "1.0.11~rc1", "1.0.11", "the downloaded package's version 1.0.11~rc1 is not newer than the running 1.0.11"},
      {"1.0.011", "1.0.11", "1.0.10", nullptr},           // the same version to dpkg
      {"1.0.12", "1.0.11", "1.0.10", "the downloaded package is version 1.0.12, not the offered 1.0.11"},
  };
  for (const auto& k : cases) {
    auto r = check_offered_package({"tamsket", k.version, arch}, "tamsket", arch, k.offered, k.running);
    if (!k.error) EXPECT_TRUE(r) << k.version << ": " << err(r);
    else EXPECT_EQ(err(r), k.error) << k.version;
  }
}

TEST(UpdaterDebPackage, WithoutPkexecTheUserIsToldHowToUpdateBeforeTheDownload) {
  TempDir run;
  ReleaseServer rs;
  rs.package = make_deb(run, "tamsket", "1.0.11", machine_arch());
  rs.signature = rs.key.sign(rs.package);
  HelperStandIn helper(run);
  // Not root and no pkexec, so there is no way to gain the needed rights.
  Updater u(deb_settings(rs, deb_installer_for_test(helper, false), run / "staging"));
  auto info = u.check();
  ASSERT_TRUE(info && info->has_value()) << err(info);
  Events ev;
  EXPECT_EQ(err(u.download_and_install(**info, ev.sink())),
            "Tamsket cannot ask for permission to install updates because pkexec is not installed. Install it with "
            "\"sudo apt-get install pkexec\" and try again, or update by hand: download " +
                rs.base() + "/pkg/tamsket_1.0.11_amd64.deb and install it with \"sudo apt-get install ./tamsket_1.0.11_amd64.deb\"");
  // Not even a Started event: the refusal comes before the package is asked for, and the server's
  // list of requests below confirms it.
  EXPECT_TRUE(ev.seen.empty()) << "nothing was downloaded";
  for (const auto& r : rs.server.requests()) EXPECT_NE(r.path, "/pkg/tamsket_1.0.11_amd64.deb");
  EXPECT_EQ(helper.seen(), "");
}

TEST(UpdaterDebPackage, TheInstallersRefusalsAreToldWithoutTheStagingFolder) {
  const std::string arch = machine_arch();
  struct Case {
    const char* name;
    const char* helper;
    const char* pkexec;  // a stand-in for pkexec, or nothing when root
    std::string error;
  };
  const Case cases[] = {
      {"apt cannot meet a dependency",
       "echo 'Reading package lists...'; echo 'The following packages have unmet dependencies:';"
       " echo ' tamsket : Depends: tamsket-missing-dependency but it is not installable';"
       " echo 'E: Unable to correct problems, you have held broken packages.' >&2; exit 100",
       nullptr,
       "the package installer failed (exit status 100): tamsket : Depends: tamsket-missing-dependency but it is not "
       "installable; E: Unable to correct problems, you have held broken packages."},
      {"the staged path is told by its name", "echo \"E: Could not read $1\" >&2; exit 100", nullptr,
       "the package installer failed (exit status 100): E: Could not read tamsket-update.deb"},
      {"the user dismisses the prompt", "exit 0",
       "echo 'Error executing command as another user: Request dismissed' >&2; exit 126",
       "permission to install the update was not given: Error executing command as another user: Request dismissed"},
      {"pkexec runs the helper", "exit 0", "shift 0; exec \"$@\"", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir run;
    ReleaseServer rs;
    rs.package = make_deb(run, "tamsket", "1.0.11", arch);
    rs.signature = rs.key.sign(rs.package);
    HelperStandIn helper(run, k.helper);
    std::filesystem::path pkexec = "/nonexistent/pkexec";
    // A case with a pkexec script runs as an ordinary user, and one without it runs as root; see
    // !k.pkexec below.
    if (k.pkexec) {
      pkexec = run / "pkexec";
      write_file(pkexec, std::string("#!/bin/sh\n") + k.pkexec + "\n", true);
    }
    Updater u(deb_settings(rs, deb_installer_for_test(helper, !k.pkexec, pkexec), run / "staging"));
    auto info = u.check();
    ASSERT_TRUE(info && info->has_value()) << err(info);
    Events ev;
    auto done = u.download_and_install(**info, ev.sink());
    if (k.error.empty()) EXPECT_TRUE(done) << err(done);
    else EXPECT_EQ(err(done), k.error);
    EXPECT_TRUE(std::filesystem::is_empty(run / "staging"));
  }
}

TEST_F(OfferedUpdate, OneUpdateAtATime) {
  rs.package_response.chunk_pause_ms = 2;
  auto first = check_and_offer();
  auto second = check_and_offer();
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  auto a = find_update(resources, first);
  auto b = find_update(resources, second);
  ASSERT_TRUE(a && b);
  std::promise<void> started;
  std::promise<void> go_on;
  // Runs on a thread of its own, since the callback blocks at Started and would otherwise hold up
  // the checks below.
  auto running = std::async(std::launch::async, [&] {
    bool once = false;
    return svc.download_and_install(**a, [&](const OrderedJson& e) {
      // A promise can be set only once and gives out its future only once; a second pass through
      // here would throw.
      if (e["event"] == "Started" && !once) {
        once = true;
        started.set_value();
        go_on.get_future().wait();
      }
    });
  });
  // Waits until the download is known to be running, so the calls below cannot get in ahead of it.
  started.get_future().wait();
  // While it runs a check offers nothing, and no other download or install starts.
  auto during = svc.check();
  // A check during an update succeeds with nothing to offer, while a download or an install gets
  // an error.
  ASSERT_TRUE(during) << err(during);
  EXPECT_FALSE(during->has_value());
  Events ev;
  EXPECT_EQ(err(svc.download_and_install(**b, ev.sink())), "another update is already being downloaded or installed");
  EXPECT_EQ(err(svc.download(**b, ev.sink())), "another update is already being downloaded or installed");
  EXPECT_TRUE(ev.seen.empty());
  // Must come before running.get(), which would wait forever for the blocked callback.
  go_on.set_value();
  auto done = running.get();
  EXPECT_TRUE(done) << err(done);
  auto after = svc.check();
  EXPECT_TRUE(after && after->has_value()) << "offered again once it has ended";
}

}  // namespace
}  // namespace tamsket::updater
