#include "modules/sql/plugin_commands.hpp"

#include <fmt/format.h>

namespace tamsket::sql {
namespace {

std::string missing(const std::string& command, const char* key) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, command, command,
                     key);
}

// A required text member, or the error text the call fails with.
std::expected<std::string, std::string> text_arg(const std::string& command, const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::unexpected(missing(command, key));
  if (!it->is_string())
    return std::unexpected(
        fmt::format("invalid args `{}` for command `{}`: {}", key, command, invalid_type_text(*it, "a string")));
  return it->get<std::string>();
}

// `values`: an array, absent or null meaning none. A batch of rows carries thousands of
// values: they are moved out of the arguments, not copied.
std::expected<Json, std::string> values_arg(const std::string& command, Json& args) {
  auto it = args.find("values");
  if (it == args.end() || it->is_null()) return Json::array();
  if (!it->is_array())
    return std::unexpected(fmt::format("invalid args `values` for command `{}`: {}", command,
                                       invalid_type_text(*it, "a sequence")));
  return std::move(*it);
}

Databases::Reply reply_to(Resolver resolve) {
  return [resolve = std::move(resolve)](Result<std::string> r) {
    if (r) resolve(std::move(*r));
    else resolve(err_text(r.error().message));
  };
}

}  // namespace

void run_plugin_command(Databases& databases, const std::string& cmd, Json&& args, Resolver resolve) {
  if (cmd != "load" && cmd != "close" && cmd != "execute" && cmd != "select")
    return resolve(err_text(fmt::format("Command plugin:sql|{} not allowed by ACL", cmd)));
  if (!args.is_object()) return resolve(err_text(missing(cmd, "db")));
  auto db = text_arg(cmd, args, "db");
  if (!db) return resolve(err_text(db.error()));
  if (cmd == "load") return databases.load(*db, reply_to(std::move(resolve)));
  if (cmd == "close") return databases.close(*db, reply_to(std::move(resolve)));
  auto query = text_arg(cmd, args, "query");
  if (!query) return resolve(err_text(query.error()));
  auto values = values_arg(cmd, args);
  if (!values) return resolve(err_text(values.error()));
  if (cmd == "execute")
    return databases.execute(*db, std::move(*query), std::move(*values), reply_to(std::move(resolve)));
  // "rows": "columns" asks for the short form; anything else gets row objects.
  auto shape = RowShape::Objects;
  if (auto rows = args.find("rows"); rows != args.end() && *rows == "columns") shape = RowShape::Columns;
  databases.select(*db, std::move(*query), std::move(*values), reply_to(std::move(resolve)), shape);
}

}  // namespace tamsket::sql
