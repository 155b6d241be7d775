#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// Local services: key-value data, diagnostics log, platform name, downloads, data URLs.
void register_existing_commands(CommandTable& table);

// Appends "[{unix seconds}] {line}\n" to boot-report.log in the data folder.
Result<void> append_boot_report(const std::filesystem::path& data_dir, std::string_view line);

}  // namespace tamsket::commands
