#pragma once
// plugin:app — the program's identity from the context.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin app_plugin();

}  // namespace tamsket::shell
