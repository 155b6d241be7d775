#include "lib/services.hpp"

namespace tamsket {

Result<void> setup_services(AppHandle& app) {
  if (auto dir = app.app_data_dir(); !dir) return std::unexpected(dir.error());
  return {};
}

}  // namespace tamsket
