#include "lib/services.hpp"

#include "modules/duzivev_labs/store.hpp"

namespace tamsket {

Result<void> setup_services(AppHandle& app) { return setup_services(app, {}); }

Result<void> setup_services(AppHandle& app, const std::function<Result<void>()>& add_sql_plugin) {
  if (add_sql_plugin) {
    if (auto added = add_sql_plugin(); !added) return added;
  }
  auto dir = app.app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  app.state().manage(std::make_shared<duzivev_labs::DuzivevLabs>(*dir));
  return {};
}

}  // namespace tamsket
