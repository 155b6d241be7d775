#pragma once
// The application identifier and version. Each program links its own definition
// (app_identifier.cpp, built per program), so the release, the automation and the packaging
// tests' programs share one compiled core.
#include <string_view>

namespace tamsket {

extern const std::string_view kAppIdentifier;
extern const std::string_view kAppVersion;
extern const int kAppVersionMajor, kAppVersionMinor, kAppVersionPatch;

}  // namespace tamsket
