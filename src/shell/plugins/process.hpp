#pragma once
// plugin:process — exit with a code, restart the program once the loop has ended.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin process_plugin();

}  // namespace tamsket::shell
