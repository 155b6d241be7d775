#pragma once
// Plug-ins whose commands this application does not carry out.
#include "shell/shell.hpp"

namespace tamsket::shell {

// Core plug-ins whose commands are granted but that no page of this application uses (menu,
// tray, image, webview): each call answers a clear error instead of doing nothing.
Plugin unavailable_plugin(std::string name);

// Plug-ins registered at start-up of which the capability table grants no command (dialog,
// store): every call is refused before it gets here, and refused again if it ever does.
Plugin refused_plugin(std::string name);

}  // namespace tamsket::shell
