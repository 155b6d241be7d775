#include "commands/existing.hpp"
#include "lib/command.hpp"

namespace tamsket {

CommandTable make_command_table() {
  CommandTable table;
  commands::register_existing_commands(table);
  return table;
}

}  // namespace tamsket
