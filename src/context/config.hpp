#pragma once
// The program's configuration: identity, the one window, the security policy, the asset
// protocol scope and the updater settings. Everything is a constant fixed at build time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.hpp"

namespace tamsket::config {

inline constexpr std::string_view kProductName = "Tamsket";
// "1.0.10" (major 1, minor 0, patch 10); linked per program like the identifier, so that the
// packaging tests can make an update of another version from the same core.
inline const std::string_view& kVersion = kAppVersion;
inline const int& kVersionMajor = kAppVersionMajor;
inline const int& kVersionMinor = kAppVersionMinor;
inline const int& kVersionPatch = kAppVersionPatch;
inline const std::string_view& kIdentifier = kAppIdentifier;
inline constexpr std::string_view kPackageName = "tamsket";
inline constexpr std::string_view kPackageDescription = "Tamsket - AI-Powered Learning Management System";
inline constexpr std::string_view kPackageAuthors = "Tamsket Learning <support@tamsket.com>";

// The application scheme and its origin; pages load from kAppOrigin + "/" + path.
inline constexpr std::string_view kAppScheme = "tamsket";
inline constexpr std::string_view kAppOrigin = "tamsket://localhost";
inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kLabScheme = "ovxlab";

struct WindowConfig {
  std::string_view label;
  std::string_view url;
  std::string_view title;
  std::string_view user_agent;
  int width, height;
  int min_width, min_height;
  bool center;
  bool resizable, maximizable, minimizable, closable;
  bool decorations, visible, focus;
  bool fullscreen, maximized;
  bool zoom_hotkeys_enabled;
  bool devtools;
  bool incognito;
  bool drag_drop_enabled;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .url = "index.html",
    .title = "Tamsket - AI-Powered Learning Platform",
    .user_agent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/120.0.0.0 Safari/537.36",
    .width = 1400,
    .height = 900,
    .min_width = 1024,
    .min_height = 768,
    .center = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorations = true,
    .visible = true,
    .focus = true,
    .fullscreen = false,
    .maximized = false,
    .zoom_hotkeys_enabled = false,
    .devtools = true,
    .incognito = false,
    .drag_drop_enabled = true,
};

// Web storage and caches of the web view, under the data folder; dot-named so that no
// asset or file-system scope reaches it.
inline constexpr std::string_view kWebDataFolder = ".webview";

// Outside origins the policy names (web/test/csp.mjs keeps the same list for the page tests).
inline constexpr std::string_view kScriptCdn = "https://cdn.tamsket.com";
inline constexpr std::string_view kVideoSite = "https://video.tamsket.com";
inline constexpr std::string_view kVideoStatic = "https://static.video.tamsket.com";
inline constexpr std::string_view kVideoThumbnails = "https://thumbs.video.tamsket.com";
inline constexpr std::string_view kVideoPrivacyEmbed = "https://embed.video.tamsket.com";
inline constexpr std::string_view kVideoBareDomain = "https://tamsket-video.com";
inline constexpr std::string_view kCheckoutHost = "https://checkout.tamsket.com";
inline constexpr std::string_view kPlatformSite = "https://platform.tamsket.com";

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
};

// The configured policy, directive by directive, in order.
const std::vector<Directive>& content_security_policy();

// The policy of a served page: nonce sources added to script-src and style-src, then the
// script hashes added to script-src. Each directive ends with ";".
std::string build_policy(const std::vector<std::string>& script_nonces, const std::vector<std::string>& style_nonces,
                         const std::vector<std::string_view>& script_hashes);

// The asset protocol scope, relative to the data folder: every file below these folders.
inline constexpr std::array<std::string_view, 2> kAssetScope = {"$APPDATA/27012022/**", "$APPDATA/cache/school-logos/**"};

// The configured capability sets, in order.
inline constexpr std::array<std::string_view, 5> kCapabilitySets = {"default", "sql", "window", "shell", "updater"};

// Package kind written by the packaging step ("DEB" in released packages); a program that
// was not packaged records none.
struct PackageKindMarker {
  const char* text;
  std::uint64_t length;
};
// The marker as recorded in its section; the text when it names a known kind, else empty.
std::string_view package_kind_text();
// "deb", "rpm", "appimage", "msi", "nsis", or empty when no kind is recorded.
std::string_view bundle_type();

// The updater plug-in's configuration (its entry "updater" in the plug-in configuration).
// The endpoint and the public key are build settings (TAMSKET_UPDATER_ENDPOINT,
// TAMSKET_UPDATER_PUBKEY); "active" and "dialog" are carried along and read by nothing.
inline constexpr bool kUpdaterActive = true;
inline constexpr bool kUpdaterDialog = false;
// The one endpoint template, with {{target}} and {{arch}}.
std::string_view updater_endpoint();
// Base64 of the minisign public-key file that update packages are verified against.
std::string_view updater_pubkey();
// {"active", "dialog", "endpoints", "pubkey"}, in that order.
OrderedJson updater_plugin_config();

// The 32 x 32 RGBA window icon (4,096 bytes).
const std::array<unsigned char, 32 * 32 * 4>& window_icon_rgba();

}  // namespace tamsket::config
