#pragma once
// The application context handed to the shell: configuration, package information, icon
// and the embedded asset store. Built once per run on the context thread.
#include "context/asset_store.hpp"
#include "context/config.hpp"

namespace tamsket {

struct AppContext {
  const config::WindowConfig* window = &config::kMainWindow;
  AssetStore assets;
};

}  // namespace tamsket
