#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// generate_pdf_duzivev, find_system_fonts (the fonts the page's PDFs take for characters of
// other scripts) and the three fixed-answer commands generate_pdf, decrypt_pdf and
// select_directory.
void register_pdf_commands(CommandTable& table);

}  // namespace tamsket::commands
