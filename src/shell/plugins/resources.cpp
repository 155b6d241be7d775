/*
 * Closes one entry of the shell's resource table by its id, and answers an error when the id names
 * nothing.
 */
#include "shell/plugins/resources.hpp"

#include <limits>

namespace tamsket::shell {

Plugin resources_plugin() {
  Plugin p;
  p.name = "resources";
  p.handle = [](Shell& shell, PluginCall call) {
    if (call.command != "close") {
      return call.resolve(err_text(fmt::format("unknown command plugin:resources|{}", call.command)));
    }
    std::optional<Json> raw(call.args);
    Args args(call.command, &raw, shell);
    auto rid = args.whole_number("rid");
    if (!rid) return call.resolve(err_text(rid.error()));
    // The range tests must come before the cast, or an id too large for Rid could wrap round and
    // close another entry.
    if (*rid <= 0 || *rid > std::numeric_limits<ResourceTable::Rid>::max() ||
        !shell.resources().close(static_cast<ResourceTable::Rid>(*rid))) {
      return call.resolve(err_text(fmt::format("resource id {} is invalid", *rid)));
    }
    call.resolve(ok_null());
  };
  return p;
}

}  // namespace tamsket::shell
