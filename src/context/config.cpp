#include "context/config.hpp"

#include <fmt/format.h>

#ifndef TAMSKET_BUNDLE_KIND
#define TAMSKET_BUNDLE_KIND "DEB"
#endif

namespace tamsket::config {
namespace {

// Kept in a section of its own so that a packaging step can find and rewrite it.
[[gnu::used, gnu::section(".tamsket_bundle_kind")]] constinit PackageKindMarker kPackageKind{
    TAMSKET_BUNDLE_KIND, sizeof(TAMSKET_BUNDLE_KIND) - 1};

constexpr std::array<unsigned char, 32 * 32 * 4> make_icon() {
  // A teal rounded tile with a white "T".
  std::array<unsigned char, 32 * 32 * 4> px{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      unsigned char* p = &px[static_cast<std::size_t>((y * 32 + x) * 4)];
      int dx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
      int dy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
      bool inside = dx * dx + dy * dy <= 16;
      bool letter = (y >= 7 && y <= 10 && x >= 7 && x <= 24) || (x >= 14 && x <= 17 && y >= 7 && y <= 25);
      if (!inside) continue;
      if (letter) {
        p[0] = 255, p[1] = 255, p[2] = 255;
      } else {
        p[0] = 0x12, p[1] = 0x8c, p[2] = 0x9e;
      }
      p[3] = 255;
    }
  }
  return px;
}

constexpr auto kIcon = make_icon();

}  // namespace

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
  const char* text = m.text;
  std::uint64_t len = m.length;
  if (!text || len != 3) return {};
  return {text, 3};
}

std::string_view bundle_type() {
  auto t = package_kind_text();
  if (t == "DEB") return "deb";
  if (t == "RPM") return "rpm";
  if (t == "APP") return "appimage";
  if (t == "MSI") return "msi";
  if (t == "NSS") return "nsis";
  return {};
}

const std::array<unsigned char, 32 * 32 * 4>& window_icon_rgba() { return kIcon; }

}  // namespace tamsket::config
