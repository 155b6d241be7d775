#pragma once
// The application identifier, version and update key. Each program links its own definition
// (app_identifier.cpp, built per program), so the release, the automation and the packaging
// tests' programs share one compiled core.
#include <string_view>

namespace tamsket {

extern const std::string_view kAppIdentifier;
extern const std::string_view kAppVersion;
extern const int kAppVersionMajor, kAppVersionMinor, kAppVersionPatch;
// The public key update packages are verified against (the configured one; the packaging
// tests' programs carry the key of the tests' release server).
extern const std::string_view kAppUpdaterPubkey;

}  // namespace tamsket
