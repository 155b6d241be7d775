#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// The interactive session commands: send_process_input, terminate_process (and the run
// commands once their back-ends are in).
void register_compiler_run_commands(CommandTable& table);

}  // namespace tamsket::commands
