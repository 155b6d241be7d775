#pragma once
// plugin:store — registered at start-up under the name "store"; the capability table grants
// none of its commands, so every call is refused before it gets here.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin store_plugin();

}  // namespace tamsket::shell
