#pragma once
// The file-system plug-in's commands, limited to the application data folder by the
// capability table's fs scope. GTK-free; the shell runs them on the blocking pool.
#include <filesystem>
#include <string>

#include "lib/command.hpp"
#include "modules/shell_plugins/resource_table.hpp"

namespace tamsket {

struct FsEnv {
  std::filesystem::path app_data;
  ResourceTable& resources;
};

CommandResult run_fs_command(const std::string& command, const Args& args, FsEnv& env);

}  // namespace tamsket
