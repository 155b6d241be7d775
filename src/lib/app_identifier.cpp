/*
 * Defines the program's identity constants from macros the build must supply; constinit fixes them
 * before dynamic initialisation, so other static initialisers can read them.
 */
#include "lib/app_identifier.hpp"

namespace tamsket {

constinit const std::string_view kAppIdentifier = TAMSKET_APP_ID;
constinit const std::string_view kAppVersion = TAMSKET_APP_VERSION;
constinit const int kAppVersionMajor = TAMSKET_APP_VERSION_MAJOR;
constinit const int kAppVersionMinor = TAMSKET_APP_VERSION_MINOR;
constinit const int kAppVersionPatch = TAMSKET_APP_VERSION_PATCH;
constinit const std::string_view kAppUpdaterPubkey = TAMSKET_APP_UPDATER_PUBKEY;

}  // namespace tamsket
