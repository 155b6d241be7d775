/*
 * Ends or restarts the program at a page's request, answering the call before the loop is told to
 * quit.
 */
#include "shell/plugins/process.hpp"

#include "modules/shell_plugins/process_exit.hpp"

namespace tamsket::shell {

Plugin process_plugin() {
  Plugin p;
  p.name = "process";
  p.handle = [](Shell& shell, PluginCall call) {
    std::optional<Json> raw(call.args);
    Args args(call.command, &raw, shell);
    if (call.command == "exit") {
      auto code = read_exit_code(args);
      if (!code) return call.resolve(err_text(code.error()));
      // Answered first: exit only posts the quit, so the reply is handed over before the loop
      // ends.
      call.resolve(ok_null());
      return shell.exit(*code);
    }
    if (call.command == "restart") {
      call.resolve(ok_null());
      return shell.restart();
    }
    call.resolve(err_text(fmt::format("unknown command plugin:process|{}", call.command)));
  };
  return p;
}

}  // namespace tamsket::shell
