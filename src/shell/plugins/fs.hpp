#pragma once
// plugin:fs — file commands inside the application data folder; run on the blocking pool.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin fs_plugin();

}  // namespace tamsket::shell
