#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// The toolchain commands: get_available_languages, install_compiler, get_compiler_path,
// check_compiler.
void register_compiler_commands(CommandTable& table);

}  // namespace tamsket::commands
