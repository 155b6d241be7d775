#pragma once
// plugin:resources — `close` drops an object the native side holds for the page.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin resources_plugin();

}  // namespace tamsket::shell
