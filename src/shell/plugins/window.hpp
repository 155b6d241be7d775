#pragma once
// plugin:window — the granted queries and full screen, on the real GTK windows.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin window_plugin();

}  // namespace tamsket::shell
