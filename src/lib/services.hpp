#pragma once
#include "lib/app_handle.hpp"

namespace tamsket {

// The headless half of the set-up hook: puts the long-lived service objects into the
// managed state. The shell adds its own steps (SQL plug-in, web view) around it.
Result<void> setup_services(AppHandle& app);

}  // namespace tamsket
