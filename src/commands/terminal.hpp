#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// create_terminal_session, write_to_terminal, terminate_terminal, list_terminal_sessions.
void register_terminal_commands(CommandTable& table);

}  // namespace tamsket::commands
