#pragma once
// plugin:updater — check, download, install and download_and_install on the headless
// updater; download progress goes to the page's channel.
#include <memory>

#include "modules/updater/updater.hpp"
#include "shell/shell.hpp"

namespace tamsket::shell {

Plugin updater_plugin(std::shared_ptr<updater::UpdaterService> service);

// The program's own settings: the configured endpoint and key, the running version, and the
// installer of the recorded package kind.
updater::UpdaterSettings release_updater_settings();

}  // namespace tamsket::shell
