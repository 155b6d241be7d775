#include "lib/services.hpp"

#include "languages/one_shot_runs.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "modules/filesystem.hpp"
#include "modules/online_tests/image_cache.hpp"
#include "modules/process_manager.hpp"
#include "modules/pty_terminal.hpp"
#include "support/descendants.hpp"

namespace tamsket {

Result<void> setup_services(AppHandle& app) { return setup_services(app, {}); }

Result<void> setup_services(AppHandle& app, const std::function<Result<void>()>& add_sql_plugin) {
  app.state().manage(std::make_shared<SharedPtyManager>(app));
  app.state().manage(std::make_shared<ProcessManager>(app));
  app.state().manage(std::make_shared<languages::OneShotRuns>());
  // What one-shot runs of an earlier start that was killed left in the work folder (only
  // one that exists can hold any; none is made here).
  std::error_code ec;
  if (std::filesystem::is_directory(FileSystem::work_dir_in(system_temp_dir()), ec)) {
    if (auto files = FileSystem::create()) files->sweep_abandoned_runs();
  }
  if (add_sql_plugin) {
    if (auto added = add_sql_plugin(); !added) return added;
  }
  auto dir = app.app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  app.state().manage(std::make_shared<duzivev_labs::DuzivevLabs>(*dir));
  online_tests::sweep_crash_leftovers(*dir);
  return {};
}

void shutdown_services(AppHandle& app) {
  // One-shot runs first: their programs are killed and the runs given a moment to remove
  // their files before the process goes. Then the sessions and terminals, whole groups.
  if (auto runs = app.state().get<languages::OneShotRuns>()) runs->shutdown();
  app.state().clear();
  // Last, what left its group (or lost its parent) and came back to us as subreaper.
  descendants::end_all();
}

}  // namespace tamsket
