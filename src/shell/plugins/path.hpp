#pragma once
// plugin:path — path text functions and the application's base folders; quick, on the loop.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin path_plugin();

}  // namespace tamsket::shell
