#pragma once
// Our web-view application shell on GTK 3 and WebKitGTK: the window "main", the app
// scheme, the bridge, events, plug-ins and URI schemes. No GTK type leaks out of here.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "context/scheme_response.hpp"
#include "lib/app_handle.hpp"
#include "lib/command.hpp"
#include "modules/shell_plugins/channel.hpp"
#include "modules/shell_plugins/resource_table.hpp"
#include "shell/events.hpp"

namespace tamsket::shell {

class Shell;

// One plug-in command call: "plugin:{plugin}|{command}" from a page.
struct PluginCall {
  std::string plugin;
  std::string command;
  Json args;
  std::string window_label;
  std::string webview_label;
  std::string origin;
  Resolver resolve;  // any thread, once
};

struct Plugin {
  std::string name;
  std::function<void(Shell&)> setup;                      // when the shell starts
  std::function<void(Shell&, PluginCall)> handle;         // main loop; may answer later
};

using SchemeResponder = std::function<void(SchemeResponse)>;  // any thread, once
using AsyncSchemeHandler = std::function<void(Shell&, SchemeRequest, SchemeResponder)>;
using SetupHook = std::function<Result<void>(Shell&)>;
using SecondStartCallback = std::function<void(Shell&, std::vector<std::string> args, std::string cwd)>;

struct ShellOptions {
  std::vector<Plugin> plugins;
  std::optional<SecondStartCallback> single_instance;
  std::vector<std::pair<std::string, AsyncSchemeHandler>> schemes;
  SetupHook setup;
  // Runs once the window loop has ended, before the process exits.
  std::function<void(Shell&)> teardown;
  std::optional<CommandTable> commands;
};

class Shell : public AppHandle {
 public:
  ~Shell() override;

  // Runs the application until it exits; the exit code of the process.
  static int run(ShellOptions options, AppContext context);

  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> app_config_dir() const override;
  void emit_json(std::string_view event, std::string payload_json) override;
  Runtime& runtime() override;

  EventHub& events();
  const AppContext& context() const;

  // Plug-ins that join after start-up (the set-up hook); main loop.
  void add_plugin(Plugin plugin);
  // Objects held for pages by resource id.
  ResourceTable& resources();
  // The channel a "__CHANNEL__:{id}" argument names, delivering to the calling web view;
  // null when `arg` is not one.
  std::shared_ptr<Channel> channel(const PluginCall& call, const Json& arg);

  // Window requests; a missing window is no error (they answer false).
  bool has_window(const std::string& label) const;
  bool unminimize(const std::string& label);
  bool set_focus(const std::string& label);
  // Runs fn on the main loop with the window's WebKitWebView* (as void*).
  bool with_webview(const std::string& label, std::function<void(void* webview)> fn);
  void* gtk_window(const std::string& label) const;  // GtkWindow*, or null
  std::vector<std::string> window_labels() const;

  // Queues fn on the main loop from any thread.
  static void post(std::function<void()> fn);
  static bool on_main_thread();

  void exit(int code);
  void restart();

  struct Impl;

 private:
  Shell();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tamsket::shell
