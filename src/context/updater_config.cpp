/*
 * Supplies the updater's endpoint and public key from build settings, and packs them with the two
 * fixed flags into the plug-in's JSON object.
 */
#include "context/config.hpp"
#include "lib/app_identifier.hpp"

namespace tamsket::config {

std::string_view updater_endpoint() { return TAMSKET_UPDATER_ENDPOINT; }
std::string_view updater_pubkey() { return kAppUpdaterPubkey; }

OrderedJson updater_plugin_config() {
  OrderedJson c;
  c["active"] = kUpdaterActive;
  c["dialog"] = kUpdaterDialog;
  c["endpoints"] = OrderedJson::array({std::string(updater_endpoint())});
  c["pubkey"] = std::string(updater_pubkey());
  return c;
}

}  // namespace tamsket::config
