// update-through-apt PACKAGE VERSION signed|bad-signature: the updater's whole road against a
// release server on loopback TLS whose manifest offers PACKAGE as VERSION, with a signing key
// made here whose public half the updater is given as the program's is, and the program's own
// installer (the installed package's helper, through apt; under pkexec when not root).
// "bad-signature" offers PACKAGE with a signature that does not verify. Prints "installed",
// or "refused TEXT" with "installer ran" or "installer never ran" on the next line; exit
// status 0, or 1 with "err TEXT" when the road itself broke. It installs into the system, so
// only the package stage (tests/package/run.py) runs it, never ctest.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "modules/shell_plugins/resource_table.hpp"
#include "modules/updater/signing.hpp"
#include "modules/updater/updater.hpp"
#include "testing/http_server.hpp"

using namespace tamsket;
using tamsket::testing::HttpServer;
using tamsket::testing::ServerRequest;
using tamsket::testing::ServerResponse;

namespace {

int fail_with(const std::string& text) {
  std::printf("err %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[3]) != "signed" && std::string(argv[3]) != "bad-signature")) {
    std::fprintf(stderr, "usage: update-through-apt PACKAGE VERSION signed|bad-signature\n");
    return 2;
  }
  const std::string version = argv[2];
  const std::string mode = argv[3];
  std::ifstream in(argv[1], std::ios::binary);
  std::string package((std::istreambuf_iterator<char>(in)), {});
  if (!in.good() && !in.eof()) return fail_with(fmt::format("cannot read {}", argv[1]));

  updater::testing::SigningKey release_key, other_key;
  const std::string signature = (mode == "signed" ? release_key : other_key).sign(package);
  const std::string pkg_path = fmt::format("/software/tamsket/linux-x86_64/tamsket_{}_amd64.deb", version);
  HttpServer* self = nullptr;
  HttpServer server(
      [&](const ServerRequest& r) -> ServerResponse {
        if (r.path == "/software/tamsket/linux-x86_64/latest.json") {
          Json m = {{"version", version},
                    {"notes", "Test update"},
                    {"pub_date", "2026-12-17T00:00:00Z"},
                    {"platforms",
                     {{"linux-x86_64", {{"url", self->base_url() + pkg_path}, {"signature", signature}}}}}};
          return ServerResponse{200, {{"Content-Type", "application/json"}}, m.dump()};
        }
        if (r.path == pkg_path) return ServerResponse{200, {{"Content-Type", "application/octet-stream"}}, package};
        return ServerResponse{404, {}, "not here"};
      },
      true);
  self = &server;

  // The program's own settings, but for the release server, its key and its certificate.
  updater::UpdaterSettings s;
  s.endpoints = {server.base_url() + "/software/tamsket/{{target}}-{{arch}}/latest.json"};
  s.pubkey = release_key.public_key();
  s.current_version = "1.0.10";
  s.arch = std::string(updater::current_arch());
  s.http.https_only = true;
  s.http.ca_file = server.ca_file().string();
  bool installer_ran = false;
  s.installer = updater::package_installer("deb");
  s.installer.install = [&installer_ran, real = s.installer.install](const std::filesystem::path& p) {
    installer_ran = true;
    return real(p);
  };
  s.package_name = "tamsket-update.deb";
  updater::UpdaterService service(std::move(s));

  // As the plug-in does: the check offers the update by rid; download_and_install takes it.
  auto found = service.check();
  if (!found) return fail_with(found.error().message);
  if (!found->has_value()) return fail_with("the check found no update");
  ResourceTable resources;
  auto offered = updater::offer_update(resources, std::move(**found));
  auto update = updater::find_update(resources, offered["rid"].get<ResourceTable::Rid>());
  if (!update) return fail_with(update.error().message);
  auto done = service.download_and_install(**update, [](const OrderedJson&) {});
  if (done) {
    std::printf("installed\n");
  } else {
    std::printf("refused %s\n%s\n", done.error().message.c_str(), installer_ran ? "installer ran" : "installer never ran");
  }
  return 0;
}
