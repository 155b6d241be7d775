/*
 * Answers path commands directly on the calling thread, with the base directories and working
 * folder read afresh each time.
 */
#include "shell/plugins/path.hpp"

#include <cstdlib>

#include <unistd.h>

#include "modules/shell_plugins/path_commands.hpp"

namespace tamsket::shell {

Plugin path_plugin() {
  Plugin p;
  p.name = "path";
  p.handle = [](Shell& shell, PluginCall call) {
    std::optional<Json> raw(std::move(call.args));
    Args args(call.command, &raw, shell);
    PathEnv env{current_base_directories(), {}};
    // Given a null buffer, getcwd allocates the text itself.
    if (char* cwd = ::getcwd(nullptr, 0)) {
      env.cwd = cwd;
      std::free(cwd);
    }
    call.resolve(run_path_command(call.command, args, env));
  };
  return p;
}

}  // namespace tamsket::shell
