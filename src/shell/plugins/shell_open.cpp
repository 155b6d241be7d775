/*
 * Opens one address with the desktop's opener; each check answers with its own error and the
 * launch comes last.
 */
#include "shell/plugins/shell_open.hpp"

#include "modules/shell_plugins/open_url.hpp"

namespace tamsket::shell {

Plugin shell_open_plugin() {
  Plugin p;
  p.name = "shell";
  p.handle = [](Shell& shell, PluginCall call) {
    if (call.command != "open") {
      return call.resolve(err_text(fmt::format("unknown command plugin:shell|{}", call.command)));
    }
    std::optional<Json> raw(call.args);
    Args args(call.command, &raw, shell);
    auto path = args.text("path");
    if (!path) return call.resolve(err_text(path.error()));
    // Two layers: a failed read is an error, while a good read may still hold no value, the one
    // case let through.
    auto with = args.optional_text("with");
    if (!with) return call.resolve(err_text(with.error()));
    // Only the desktop's own choice of program opens addresses.
    if (*with) return call.resolve(err_text("opening with a named program is not allowed"));
    // The page's text reaches the opener only after this check accepts it.
    if (auto ok = check_open_address(*path); !ok) return call.resolve(err_text(ok.error().message));
    if (auto started = launch_opener(*path); !started) return call.resolve(err_text(started.error().message));
    call.resolve(ok_null());
  };
  return p;
}

}  // namespace tamsket::shell
