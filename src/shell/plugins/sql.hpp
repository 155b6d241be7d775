#pragma once
// plugin:sql — the interface's local databases (load, execute, select, close) on the
// headless connections of modules/sql.
#include <memory>

#include "modules/sql/databases.hpp"
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin sql_plugin(std::shared_ptr<sql::Databases> databases);

}  // namespace tamsket::shell
