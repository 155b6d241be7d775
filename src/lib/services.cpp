#include "lib/services.hpp"

#include "modules/duzivev_labs/store.hpp"
#include "modules/process_manager.hpp"
#include "modules/pty_terminal.hpp"

namespace tamsket {

Result<void> setup_services(AppHandle& app) {
  app.state().manage(std::make_shared<SharedPtyManager>(app));
  app.state().manage(std::make_shared<ProcessManager>(app));
  auto dir = app.app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  app.state().manage(std::make_shared<duzivev_labs::DuzivevLabs>(*dir));
  return {};
}

}  // namespace tamsket
