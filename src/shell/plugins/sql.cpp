#include "shell/plugins/sql.hpp"

#include <fmt/format.h>

namespace tamsket::shell {
namespace {

std::string missing(const PluginCall& call, const char* key) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, call.command,
                     call.command, key);
}

// A required text member, or the error text the call fails with.
std::expected<std::string, std::string> text_arg(const PluginCall& call, const char* key) {
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) return std::unexpected(missing(call, key));
  if (!it->is_string())
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", key, call.command,
                                       invalid_type_text(*it, "a string")));
  return it->get<std::string>();
}

// `values`: an array, absent or null meaning none.
std::expected<Json, std::string> values_arg(const PluginCall& call) {
  auto it = call.args.find("values");
  if (it == call.args.end() || it->is_null()) return Json::array();
  if (!it->is_array())
    return std::unexpected(fmt::format("invalid args `values` for command `{}`: {}", call.command,
                                       invalid_type_text(*it, "a sequence")));
  return *it;
}

sql::Databases::Reply reply_to(Resolver resolve) {
  return [resolve = std::move(resolve)](Result<std::string> r) {
    if (r) resolve(std::move(*r));
    else resolve(err_text(r.error().message));
  };
}

}  // namespace

Plugin sql_plugin(std::shared_ptr<sql::Databases> databases) {
  Plugin p;
  p.name = "sql";
  p.handle = [databases](Shell&, PluginCall call) {
    const std::string& cmd = call.command;
    if (cmd != "load" && cmd != "close" && cmd != "execute" && cmd != "select")
      return call.resolve(err_text(fmt::format("Command plugin:sql|{} not allowed by ACL", cmd)));
    auto db = text_arg(call, "db");
    if (!db) return call.resolve(err_text(db.error()));
    if (call.command == "load") return databases->load(*db, reply_to(std::move(call.resolve)));
    if (call.command == "close") return databases->close(*db, reply_to(std::move(call.resolve)));
    {
      auto query = text_arg(call, "query");
      if (!query) return call.resolve(err_text(query.error()));
      auto values = values_arg(call);
      if (!values) return call.resolve(err_text(values.error()));
      if (call.command == "execute")
        return databases->execute(*db, std::move(*query), std::move(*values), reply_to(std::move(call.resolve)));
      // "rows": "columns" asks for the short form; anything else gets row objects.
      auto shape = sql::RowShape::Objects;
      if (auto rows = call.args.find("rows"); rows != call.args.end() && *rows == "columns")
        shape = sql::RowShape::Columns;
      return databases->select(*db, std::move(*query), std::move(*values), reply_to(std::move(call.resolve)), shape);
    }
  };
  return p;
}

}  // namespace tamsket::shell
