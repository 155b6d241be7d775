/*
 * Supplies the page security policy, the package kind and the window icon. build_policy writes the
 * fixed directive list as one header value and adds the nonces and hashes of the page being
 * served. The package kind is read at run time from a record that packaging can fill in after
 * linking, and bundle_type maps its three letters to a name.
 */
#include "context/config.hpp"

#include <fmt/format.h>

namespace tamsket::config {
namespace {

// Each in a section of its own, so that the packaging step finds them in the executable and
// writes the kind's text into the first and its length into the record. A build that was not
// packaged keeps length 0: no kind.
[[gnu::used, gnu::section(".tamsket_bundle_text")]] constinit char kPackageKindText[8] = {};
[[gnu::used, gnu::section(".tamsket_bundle_kind")]] constinit PackageKindMarker kPackageKind{kPackageKindText, 0};

// The application picture at 32 x 32, the same pixels as icons/32x32.png.
constexpr std::array<unsigned char, 32 * 32 * 4> kIcon = {
#include "context/window_icon.inc"
};

}  // namespace

// The order here is the order in the header. In a browser a specific directive replaces
// default-src instead of extending it, so a source needed in several places is repeated in each.
const std::vector<Directive>& content_security_policy() {
  static const std::vector<Directive> policy = {
      {"default-src", {"'self'", "'unsafe-inline'", "'unsafe-eval'", "https:", "http:", "tamsket:",
                       "tamsket://localhost", "http://tamsket.localhost", "data:", "blob:", "ws:", "wss:", "asset:",
                       "http://asset.localhost"}},
      {"script-src", {"'self'", "'unsafe-inline'", "'unsafe-eval'", kScriptCdn, kVideoSite, kVideoStatic,
                      kCheckoutHost, "http://tamsket.localhost", "tamsket://localhost"}},
      {"script-src-elem", {"'self'", "'unsafe-inline'", "blob:", kScriptCdn, kPlatformSite, kVideoSite, kVideoStatic,
                           kCheckoutHost, "http://tamsket.localhost", "tamsket://localhost"}},
      {"style-src", {"'self'", "'unsafe-inline'", "https:", "http:", "http://tamsket.localhost", "tamsket://localhost",
                     "data:", "blob:"}},
      {"style-src-elem", {"'self'", "'unsafe-inline'", "https:", "http:", "http://tamsket.localhost",
                          "tamsket://localhost", "data:", "blob:"}},
      {"worker-src", {"'self'", "blob:", kScriptCdn}},
      {"img-src", {"'self'", "https:", "http:", "tamsket:", "tamsket://localhost", "http://tamsket.localhost", "data:",
                   "blob:", "asset:", "http://asset.localhost", kVideoThumbnails}},
      {"media-src", {"'self'", "https:", "http:", "tamsket:", "tamsket://localhost", "http://tamsket.localhost",
                     "data:", "blob:", "asset:", "http://asset.localhost"}},
      {"font-src", {"'self'", "data:", "http://tamsket.localhost", "tamsket://localhost", "https:", "http:"}},
      {"frame-src", {"'self'", "tamsket:", "tamsket://localhost", "http://tamsket.localhost", "ovxlab:",
                     "http://ovxlab.localhost", kPlatformSite, kVideoSite, kVideoPrivacyEmbed, kVideoBareDomain}},
      {"connect-src", {"'self'", "blob:", "https:", "http:", "ws:", "wss:"}},
  };
  return policy;
}

// For worker-src with the sources 'self' and blob: the piece written is "worker-src 'self'
// blob:;", with one space before the next piece. Empty nonce and hash lists leave the fixed
// directives unchanged.
std::string build_policy(const std::vector<std::string>& script_nonces, const std::vector<std::string>& style_nonces,
                         const std::vector<std::string_view>& script_hashes) {
  std::string out;
  for (const auto& d : content_security_policy()) {
    if (!out.empty()) out += ' ';
    out += d.name;
    for (auto s : d.sources) {
      out += ' ';
      out += s;
    }
    // The names are compared whole, so script-src-elem and style-src-elem get neither nonces nor
    // hashes. This matters because browsers ignore 'unsafe-inline' in a source list that holds a
    // nonce or a hash.
    if (d.name == "script-src") {
      for (const auto& n : script_nonces) out += fmt::format(" 'nonce-{}'", n);
      for (auto h : script_hashes) {
        out += ' ';
        out += h;
      }
    } else if (d.name == "style-src") {
      for (const auto& n : style_nonces) out += fmt::format(" 'nonce-{}'", n);
    }
    out += ';';
  }
  return out;
}

std::string_view package_kind_text() {
  // Read through a volatile view: the packaging step may rewrite the record after linking.
  const volatile PackageKindMarker& m = kPackageKind;
  const volatile char* text = m.text;
  // The volatile read keeps the compiler from assuming the initial 0 and reducing the function to
  // an empty result.
  std::uint64_t len = m.length;
  // Accepted kinds are three letters long; length 0 or any other gives an empty view.
  if (!text || len != 3) return {};
  return {const_cast<const char*>(text), 3};
}

// The codes must match exactly, in capitals. An unknown code gives the same empty result as a
// build that was not packaged.
std::string_view bundle_type() {
  auto t = package_kind_text();
  if (t == "DEB") return "deb";
  if (t == "RPM") return "rpm";
  if (t == "APP") return "appimage";
  if (t == "MSI") return "msi";
  if (t == "NSS") return "nsis";
  return {};
}

// 32 x 32 pixels of four bytes make 4096 bytes; the reference is to a constant that lasts as long
// as the program.
const std::array<unsigned char, 32 * 32 * 4>& window_icon_rgba() { return kIcon; }

}  // namespace tamsket::config
