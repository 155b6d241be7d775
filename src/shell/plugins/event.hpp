#pragma once
// plugin:event — pages listen to the native side's events.
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin event_plugin();

// {"kind": "Any"} or {"kind": "AnyLabel", "label": name}; other kinds read as Any.
std::optional<EventTarget> parse_event_target(const Json& target);

}  // namespace tamsket::shell
