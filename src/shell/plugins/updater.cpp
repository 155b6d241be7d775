#include "shell/plugins/updater.hpp"

#include <charconv>

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include "context/config.hpp"

namespace tamsket::shell {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

std::string missing(const PluginCall& call, const char* key) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, call.command,
                     call.command, key);
}

std::expected<std::uint32_t, std::string> rid_arg(const PluginCall& call) {
  auto it = call.args.find("rid");
  if (it == call.args.end() || it->is_null()) return std::unexpected(missing(call, "rid"));
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > UINT32_MAX)
    return std::unexpected(fmt::format("invalid args `rid` for command `{}`: {}", call.command,
                                       invalid_type_text(*it, "u32")));
  return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// The page's channel: "__CHANNEL__:{callback id}".
std::expected<std::uint64_t, std::string> channel_arg(const PluginCall& call) {
  auto it = call.args.find("onEvent");
  if (it == call.args.end() || it->is_null()) return std::unexpected(missing(call, "onEvent"));
  std::string_view text = it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
  std::uint64_t id = 0;
  if (text.starts_with(kChannelPrefix)) {
    text.remove_prefix(kChannelPrefix.size());
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return id;
  }
  return std::unexpected(
      fmt::format("invalid args `onEvent` for command `{}`: invalid channel value `{}`", call.command, it->dump()));
}

// Messages to one channel, in order, on the main loop; the end frame tells the page that
// nothing more comes.
class ChannelSink {
 public:
  ChannelSink(Shell& shell, std::string label, std::uint64_t id) : shell_(shell), label_(std::move(label)), id_(id) {}

  void send(const OrderedJson& message) {
    deliver(OrderedJson{{"index", next_++}, {"message", message}});
  }
  void end() { deliver(OrderedJson{{"index", next_}, {"end", true}}); }

 private:
  void deliver(const OrderedJson& frame) {
    std::string script = fmt::format("window.__TAMSKET_INTERNALS__ && window.__TAMSKET_INTERNALS__.runCallback({}, {})",
                                     id_, to_json_text(frame));
    Shell* shell = &shell_;
    Shell::post([shell, label = label_, script = std::move(script)] {
      shell->with_webview(label, [&script](void* view) {
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
      });
    });
  }

  Shell& shell_;
  std::string label_;
  std::uint64_t id_;
  std::uint64_t next_ = 0;
};

CommandResult done(const Result<void>& r) {
  if (!r) return err_text(r.error().message);
  return ok_null();
}

}  // namespace

updater::UpdaterSettings release_updater_settings() {
  updater::UpdaterSettings s;
  s.endpoints = {std::string(config::updater_endpoint())};
  s.pubkey = std::string(config::updater_pubkey());
  s.current_version = std::string(config::kVersion);
  s.arch = std::string(updater::current_arch());
  s.http.https_only = true;
  s.http.user_agent = fmt::format("{}/{}", config::kPackageName, config::kVersion);
  s.http.connect_timeout_ms = 30000;
  s.http.low_speed_bytes = 1;
  s.http.low_speed_seconds = 60;
  const std::string_view kind = config::bundle_type();
  s.installer = updater::package_installer(kind);
  s.package_name = kind.empty() ? "tamsket-update" : fmt::format("tamsket-update.{}", kind);
  return s;
}

Plugin updater_plugin(std::shared_ptr<updater::UpdaterService> service) {
  Plugin p;
  p.name = "updater";
  p.handle = [service](Shell& shell, PluginCall call) {
    const std::string cmd = call.command;
    if (cmd == "check") {
      // Network and disk work never runs on the main loop.
      return shell.runtime().spawn([service, resolve = std::move(call.resolve)] {
        auto r = service->check();
        if (r) resolve(ok_json(*r));
        else resolve(err_text(r.error().message));
      });
    }
    if (cmd != "download" && cmd != "install" && cmd != "download_and_install")
      return call.resolve(err_text(fmt::format("Command plugin:updater|{} not allowed by ACL", cmd)));
    auto rid = rid_arg(call);
    if (!rid) return call.resolve(err_text(rid.error()));
    if (cmd == "install") {
      return shell.runtime().spawn([service, rid = *rid, resolve = std::move(call.resolve)] {
        resolve(done(service->install(rid)));
      });
    }
    auto channel = channel_arg(call);
    if (!channel) return call.resolve(err_text(channel.error()));
    auto sink = std::make_shared<ChannelSink>(shell, call.webview_label, *channel);
    shell.runtime().spawn([service, cmd, rid = *rid, sink, resolve = std::move(call.resolve)] {
      auto on_event = [sink](const OrderedJson& e) { sink->send(e); };
      auto r = cmd == "download" ? service->download(rid, on_event) : service->download_and_install(rid, on_event);
      sink->end();
      resolve(done(r));
    });
  };
  return p;
}

}  // namespace tamsket::shell
