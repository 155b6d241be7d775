#pragma once
// The file-system plug-in's commands, limited to the application data folder by the
// capability table's fs scope. GTK-free; the shell runs them on the blocking pool.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/command.hpp"
#include "modules/shell_plugins/channel.hpp"
#include "modules/shell_plugins/resource_table.hpp"

namespace tamsket {

struct FsEnv {
  std::filesystem::path app_data;
  ResourceTable& resources;
  // The channel a "__CHANNEL__:{id}" argument names (null when it names none); `watch` only.
  std::function<std::shared_ptr<Channel>(const Json& arg)> channel = {};
};

// watch {paths: [path...], options?: {recursive?: bool, delayMs?: whole ms}, onEvent: channel}
// answers the watch's rid; its changes go to the channel as in fs_watch.hpp, and unwatch {rid}
// (or plugin:resources|close) stops it and ends the channel.

CommandResult run_fs_command(const std::string& command, const Args& args, FsEnv& env);

}  // namespace tamsket
