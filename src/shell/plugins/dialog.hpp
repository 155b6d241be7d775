#pragma once
// plugin:dialog — registered at start-up; the capability table grants none of its commands,
// so every call is refused before it gets here.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin dialog_plugin();

}  // namespace tamsket::shell
