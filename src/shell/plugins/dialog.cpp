/*
 * Refuses each dialog command with the access list's own refusal text, so a call still gets an
 * answer.
 */
#include "shell/plugins/dialog.hpp"

#include "context/acl.hpp"

namespace tamsket::shell {

Plugin dialog_plugin() {
  Plugin p;
  p.name = "dialog";
  p.handle = [](Shell&, PluginCall call) {
    call.resolve(err_text(acl::refusal_text(fmt::format("plugin:dialog|{}", call.command))));
  };
  return p;
}

}  // namespace tamsket::shell
