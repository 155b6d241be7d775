#include "lib/run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include <pthread.h>
#include <signal.h>

#include "context/embedded_assets.hpp"
#include "lib/services.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "shell/plugins/app.hpp"
#include "shell/plugins/automation.hpp"
#include "shell/plugins/fs.hpp"
#include "shell/plugins/path.hpp"
#include "shell/plugins/process.hpp"
#include "shell/plugins/resources.hpp"
#include "shell/plugins/shell_open.hpp"
#include "shell/plugins/sql.hpp"
#include "shell/plugins/unavailable.hpp"
#include "shell/plugins/updater.hpp"
#include "shell/plugins/window.hpp"
#include "shell/shell.hpp"
#include "shell/webview_setup.hpp"
#include "support/descendants.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"

namespace tamsket {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// A second start: bring "main" back and give it the focus. Arguments are not used.
void on_second_start(shell::Shell& app, std::vector<std::string>, std::string) {
  const std::string label(config::kMainWindow.label);
  if (!app.has_window(label)) return;
  (void)app.unminimize(label);
  (void)app.set_focus(label);
}

// ovxlab: each request is one job on the blocking pool; 503 until the lab store exists.
void on_lab_request(shell::Shell& shell, SchemeRequest request, shell::SchemeResponder respond) {
  AppHandle& app = shell;
  app.runtime().spawn_blocking([&app, request = std::move(request), respond = std::move(respond)] {
    respond(serve_lab_request(app, request.method, request.raw_path));
  });
}

std::shared_ptr<updater::UpdaterService> updater_service;

// The SQL plug-in's connections; closed (after their queued calls) when the loop ends.
std::shared_ptr<sql::Databases> sql_databases;

Result<void> setup_hook(shell::Shell& shell) {
  // The one instance for this user, before anything of it writes: every temp file in the
  // data folder (the store's among them) is a crash leftover, however young.
  if (auto dir = shell.app_data_dir()) sweep_stale_temp_files(*dir, std::chrono::seconds(0));
  auto ready = setup_services(shell, [&shell] {
    // The SQL plug-in joins the running application here.
    sql_databases = std::make_shared<sql::Databases>([&shell] { return shell.app_config_dir(); });
    shell.add_plugin(shell::sql_plugin(sql_databases));
    return Result<void>{};
  });
  if (!ready) return ready;
  (void)shell.with_webview(std::string(config::kMainWindow.label), shell::configure_main_webview);
  return {};
}

struct ContextJob {
  std::optional<AppContext> context;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context.emplace(AppContext{&config::kMainWindow, AssetStore(embedded_asset_data())});
  } catch (...) {
    std::fputs("failed to create the generated application context\n", stderr);
    std::_Exit(101);
  }
  return nullptr;
}

AppContext build_context() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int err = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", std::strerror(err), err);
    std::_Exit(101);
  }
  pthread_setname_np(thread, "generate-ctx");
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

}  // namespace

SchemeResponse serve_lab_request(AppHandle& app, std::string_view method, std::string_view raw_path) {
  auto labs = app.state().get<duzivev_labs::DuzivevLabs>();
  if (!labs) return SchemeResponse{503, {}, {}};
  auto answer = labs->serve(method, raw_path);
  return SchemeResponse{answer.status, std::move(answer.headers), std::move(answer.body)};
}

void run() {
  ::signal(SIGPIPE, SIG_IGN);
  // Before the first thread: the guardian is a fork of this process.
  if (auto charged = descendants::take_charge(); !charged)
    log::warn("[startup] what the app starts may outlive it: {}", charged.error().message);
  shell::ShellOptions options;
  // The shell's own plug-ins (event is built in).
  options.plugins.push_back(shell::app_plugin());
  options.plugins.push_back(shell::window_plugin());
  options.plugins.push_back(shell::resources_plugin());
  options.plugins.push_back(shell::path_plugin());
  for (const char* name : {"menu", "tray", "image", "webview"}) {
    options.plugins.push_back(shell::unavailable_plugin(name));
  }
  // Registered plug-ins in their order: single instance, file system, dialog, shell, store,
  // updater, process. The SQL plug-in joins in the set-up hook.
  options.single_instance = on_second_start;
  options.plugins.push_back(shell::fs_plugin());
  options.plugins.push_back(shell::refused_plugin("dialog"));
  options.plugins.push_back(shell::shell_open_plugin());
  options.plugins.push_back(shell::refused_plugin("store"));
  // Its endpoint and key come from the configuration.
  updater_service = std::make_shared<updater::UpdaterService>(shell::release_updater_settings());
  options.plugins.push_back(shell::updater_plugin(updater_service));
  options.plugins.push_back(shell::process_plugin());
#ifdef TAMSKET_AUTOMATION_BUILD
  options.plugins.push_back(shell::automation_plugin());
#endif
  options.schemes.emplace_back(std::string(config::kLabScheme), on_lab_request);
  options.setup = setup_hook;
  // Session programs and shells must not outlive the window.
  options.teardown = [](shell::Shell& shell) {
    shutdown_services(shell);
    if (sql_databases) sql_databases->close_all();
  };
  options.commands = make_command_table();
  AppContext context = build_context();
  int code = shell::Shell::run(std::move(options), std::move(context));
  std::fflush(stdout);
  std::fflush(stderr);
  // Tasks may still be running; the process ends here, as the loop did.
  std::_Exit(code);
}

}  // namespace tamsket
