/*
 * Runs each file command on the blocking pool, so disk work does not hold up the window loop, and
 * answers through the call's own resolver.
 */
#include "shell/plugins/fs.hpp"

#include <new>

#include "modules/shell_plugins/fs_commands.hpp"

namespace tamsket::shell {

Plugin fs_plugin() {
  Plugin p;
  p.name = "fs";
  p.handle = [](Shell& shell, PluginCall call) {
    auto data = shell.app_data_dir();
    if (!data) return call.resolve(err_text(data.error().message));
    shell.runtime().spawn_blocking([&shell, data = *data, call = std::move(call)]() mutable {
      std::optional<Json> raw(std::move(call.args));
      Args args(call.command, &raw, shell);
      // The channel maker borrows call, so env must not outlive this task.
      FsEnv env{data, shell.resources(), [&shell, &call](const Json& arg) { return shell.channel(call, arg); }};
      try {
        call.resolve(run_fs_command(call.command, args, env));
      } catch (const std::bad_alloc&) {
        call.resolve(err_text("out of memory"));
      }
    });
  };
  return p;
}

}  // namespace tamsket::shell
