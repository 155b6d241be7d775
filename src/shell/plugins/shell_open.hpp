#pragma once
// plugin:shell — `open` for http(s) and mailto addresses through the desktop's opener.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin shell_open_plugin();

}  // namespace tamsket::shell
