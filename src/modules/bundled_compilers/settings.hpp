#pragma once
// Everything a toolchain manager depends on that tests replace: the catalogue, the platform
// description, the download client's settings and the post-install settings. Production
// uses `ToolchainSettings::defaults()`.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "modules/bundled_compilers/catalogue.hpp"
#include "support/http.hpp"
#include "types/compiler.hpp"

namespace tamsket {

struct PostInstallSettings {
  std::string get_pip_url;
  // Pinned digest of the bootstrap script; a script that does not match is never run.
  std::string get_pip_sha256;
  std::vector<std::string> packages;
  std::string import_check;
  // Whole-request bound of the bootstrap download.
  long bootstrap_timeout_ms = 300'000;
  // Extra trusted CA bundle for the bootstrap download (tests); empty: the system store.
  std::string ca_file;
  // Bound of each child step (bootstrap, pip upgrade, each package, the check), so a hung
  // step cannot hold the install for ever.
  std::chrono::milliseconds step_timeout = std::chrono::minutes(30);
};

struct ToolchainSettings {
  Catalogue catalogue;
  PlatformInfo platform;
  // The archive downloader's client (user agent, 25-minute bound, 10 redirects).
  HttpSettings download_http;
  PostInstallSettings post_install;

  static ToolchainSettings defaults();
};

}  // namespace tamsket
