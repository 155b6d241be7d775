#pragma once
// Start-up: assembles the shell (plug-ins, the ovxlab scheme, the set-up hook, the
// dispatcher), builds the application context on its own thread and runs the window loop.
#include <string_view>

#include "context/scheme_response.hpp"
#include "lib/app_handle.hpp"

namespace tamsket {

[[noreturn]] void run();

// The ovxlab answer for one request (raw, still-encoded path without the query).
SchemeResponse serve_lab_request(AppHandle& app, std::string_view method, std::string_view raw_path);

}  // namespace tamsket
