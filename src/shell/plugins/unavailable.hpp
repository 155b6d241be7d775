#pragma once
// Core plug-ins whose commands are granted but that no page of this application uses (menu,
// tray, image, webview): each call answers a clear error instead of doing nothing.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin unavailable_plugin(std::string name);

}  // namespace tamsket::shell
