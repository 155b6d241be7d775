#pragma once
// plugin:sql's commands (load, execute, select, close) on the connections of Databases: the
// argument reading and answers, shared by the window's plug-in and the headless harness.
#include <string>

#include "lib/command.hpp"
#include "modules/sql/databases.hpp"

namespace tamsket::sql {

// `command` is the part after "plugin:sql|". Answers on `resolve`, possibly later and on a
// connection's worker thread. The values are moved out of `args`, not copied.
void run_plugin_command(Databases& databases, const std::string& command, Json&& args, Resolver resolve);

}  // namespace tamsket::sql
