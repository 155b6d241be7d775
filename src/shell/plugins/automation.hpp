#pragma once
// Test-only plug-in of the automation build: lets end-to-end tests make the native side
// emit events from worker threads and install toolchains from a loopback catalogue. Never
// part of the released program.
#include "shell/shell.hpp"

namespace tamsket::shell {

#ifdef TAMSKET_AUTOMATION_BUILD
Plugin automation_plugin();
#endif

}  // namespace tamsket::shell
