#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// Plain file access for the web view, kept out of the program's own folders.
void register_filesystem_commands(CommandTable& table);

}  // namespace tamsket::commands
