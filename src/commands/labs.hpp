#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// Offline labs: list, remove, download.
void register_labs_commands(CommandTable& table);

}  // namespace tamsket::commands
