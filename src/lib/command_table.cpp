#include "commands/existing.hpp"
#include "commands/filesystem.hpp"
#include "commands/labs.hpp"
#include "lib/command.hpp"

namespace tamsket {

CommandTable make_command_table() {
  CommandTable table;
  commands::register_existing_commands(table);
  commands::register_labs_commands(table);
  commands::register_filesystem_commands(table);
  return table;
}

}  // namespace tamsket
