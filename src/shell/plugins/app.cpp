/*
 * Answers the page's questions about the program's name, version, identifier and bundle type from
 * constants and a lookup in config. Each path resolves the call exactly once, and an unknown
 * command gets an error text.
 */
#include "shell/plugins/app.hpp"

#include "context/config.hpp"

namespace tamsket::shell {

Plugin app_plugin() {
  Plugin p;
  p.name = "app";
  p.handle = [](Shell&, PluginCall call) {
    const std::string& c = call.command;
    if (c == "name") return call.resolve(ok_json(Json(std::string(config::kProductName))));
    if (c == "version") return call.resolve(ok_json(Json(std::string(config::kVersion))));
    if (c == "identifier") return call.resolve(ok_json(Json(std::string(config::kIdentifier))));
    // The shell is built into the program and versioned with it.
    if (c == "shell_version") return call.resolve(ok_json(Json(std::string(config::kVersion))));
    if (c == "bundle_type") {
      auto kind = config::bundle_type();
      // An empty bundle type reaches the page as null, not as an empty string.
      return call.resolve(kind.empty() ? ok_null() : ok_json(Json(std::string(kind))));
    }
    call.resolve(err_text(fmt::format("unknown command plugin:app|{}", c)));
  };
  return p;
}

}  // namespace tamsket::shell
