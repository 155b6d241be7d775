/*
 * Builds the command table by passing one table through eight registration calls, one per command
 * group, and returns it; run() places it in the shell options. A new group becomes reachable by
 * name once its registration call is added here.
 */
#include "commands/compiler.hpp"
#include "commands/compiler_run.hpp"
#include "commands/existing.hpp"
#include "commands/filesystem.hpp"
#include "commands/labs.hpp"
#include "commands/pdf.hpp"
#include "commands/terminal.hpp"
#include "commands/tests.hpp"
#include "lib/command.hpp"

namespace tamsket {

CommandTable make_command_table() {
  CommandTable table;
  commands::register_existing_commands(table);
  commands::register_compiler_commands(table);
  commands::register_labs_commands(table);
  commands::register_filesystem_commands(table);
  commands::register_tests_commands(table);
  commands::register_terminal_commands(table);
  commands::register_compiler_run_commands(table);
  commands::register_pdf_commands(table);
  return table;
}

}  // namespace tamsket
