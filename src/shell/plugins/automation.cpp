#include "shell/plugins/automation.hpp"

#ifdef TAMSKET_AUTOMATION_BUILD
#include <fmt/format.h>

namespace tamsket::shell {

Plugin automation_plugin() {
  Plugin p;
  p.name = "automation";
  p.handle = [](Shell& shell, PluginCall call) {
    if (call.command != "emit_from_worker") {
      return call.resolve(err_text(fmt::format("Command plugin:automation|{} not allowed by ACL", call.command)));
    }
    std::string event = call.args.value("event", std::string("automation-event"));
    std::int64_t count = call.args.value("count", std::int64_t{1});
    // Emitted on a task thread, as command bodies do; answered after the last emit.
    shell.runtime().spawn([&shell, event, count, resolve = std::move(call.resolve)] {
      for (std::int64_t i = 0; i < count; ++i) shell.emit(event, Json{{"seq", i}});
      resolve(ok_json(Json(count)));
    });
  };
  return p;
}

}  // namespace tamsket::shell
#endif
