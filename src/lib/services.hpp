#pragma once
#include <functional>

#include "lib/app_handle.hpp"

namespace tamsket {

// The headless half of the set-up hook: puts the long-lived service objects into the
// managed state. The shell adds its own steps (SQL plug-in, web view) around it.
Result<void> setup_services(AppHandle& app);
// The same, with the shell's SQL plug-in step run in its place in the order (after the
// process services, before the data folder is resolved); its error ends the set-up.
Result<void> setup_services(AppHandle& app, const std::function<Result<void>()>& add_sql_plugin);
// The other end: while the runtime and the event sink still work, ends the one-shot runs
// (their files removed), then drops the service objects, so interactive programs and
// terminal shells, with everything they started, end before the app goes. Call it when the
// event loop has ended, before the process exits.
void shutdown_services(AppHandle& app);

}  // namespace tamsket
