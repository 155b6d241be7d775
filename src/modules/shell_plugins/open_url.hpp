#pragma once
// What `plugin:shell|open` may open, and starting the desktop's opener on it.
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

// http and https addresses with a host, and mailto addresses; nothing with spaces or control
// characters. Everything else (file:, javascript:, data:, plain paths) is refused.
Result<void> check_open_address(std::string_view address);

// Starts `opener address` and returns at once; the child is reaped by a thread of its own.
Result<void> launch_opener(const std::string& address, const std::string& opener = "xdg-open");

}  // namespace tamsket
