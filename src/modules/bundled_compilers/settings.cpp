/*
 * Builds the production settings from the catalogue, the detected platform, fixed values and two
 * build macros, without which compilation stops. Fields not assigned here keep their declared
 * defaults, such as the 30-minute step bound.
 */
#include "modules/bundled_compilers/settings.hpp"

#include "modules/platform_utils.hpp"

#ifndef TAMSKET_GET_PIP_URL
#error "TAMSKET_GET_PIP_URL is a build setting"
#endif
#ifndef TAMSKET_GET_PIP_SHA256
#error "TAMSKET_GET_PIP_SHA256 is a build setting"
#endif

namespace tamsket {

ToolchainSettings ToolchainSettings::defaults() {
  ToolchainSettings s;
  s.catalogue = default_catalogue();
  s.platform = get_platform_info();
  s.download_http.user_agent = "OVXSchool-Compiler-Downloader/1.0";
  s.download_http.timeout_ms = 1500L * 1000;
  s.download_http.follow_redirects = true;
  s.download_http.max_redirects = 10;
  s.post_install.get_pip_url = TAMSKET_GET_PIP_URL;
  s.post_install.get_pip_sha256 = TAMSKET_GET_PIP_SHA256;
  // Installed one by one in this order; the import check below covers only numpy.
  s.post_install.packages = {"numpy", "pandas", "matplotlib", "scikit-learn", "seaborn", "scipy"};
  s.post_install.import_check = "import numpy; print('numpy version:', numpy.__version__)";
  return s;
}

}  // namespace tamsket
