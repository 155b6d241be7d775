/*
 * Hands each call to the SQL module; the handler's copy of the shared pointer keeps the databases
 * alive.
 */
#include "shell/plugins/sql.hpp"

#include "modules/sql/plugin_commands.hpp"

namespace tamsket::shell {

Plugin sql_plugin(std::shared_ptr<sql::Databases> databases) {
  Plugin p;
  p.name = "sql";
  p.handle = [databases](Shell&, PluginCall call) {
    sql::run_plugin_command(*databases, call.command, std::move(call.args), std::move(call.resolve));
  };
  return p;
}

}  // namespace tamsket::shell
