/*
 * Answers every call with the access table's refusal text, whatever the command or its arguments.
 */
#include "shell/plugins/store.hpp"

#include "context/acl.hpp"

namespace tamsket::shell {

Plugin store_plugin() {
  Plugin p;
  p.name = "store";
  p.handle = [](Shell&, PluginCall call) {
    call.resolve(err_text(acl::refusal_text(fmt::format("plugin:store|{}", call.command))));
  };
  return p;
}

}  // namespace tamsket::shell
