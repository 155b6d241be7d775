/*
 * Connects the page's update commands to the updater service. A check fetches on a task, then
 * posts back to the main loop, where a found update enters the resource table and its offer is the
 * answer. The other commands take the rid of such an entry, look it up on the calling thread and
 * do the work on a task. Downloads report progress through the page's channel.
 */
#include "shell/plugins/updater.hpp"

#include <fmt/format.h>

#include "context/config.hpp"

namespace tamsket::shell {
namespace {

// Shared by the two argument readers below, which treat a null value like an absent key.
std::string missing(const PluginCall& call, const char* key) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, call.command,
                     call.command, key);
}

std::expected<std::uint32_t, std::string> rid_arg(const PluginCall& call) {
  auto it = call.args.find("rid");
  if (it == call.args.end() || it->is_null()) return std::unexpected(missing(call, "rid"));
  // Negative numbers, fractions and values above 4294967295 stop here, so the cast below loses
  // nothing. The type test comes first because the range test reads the value as unsigned.
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > UINT32_MAX)
    return std::unexpected(fmt::format("invalid args `rid` for command `{}`: {}", call.command,
                                       invalid_type_text(*it, "u32")));
  return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// The page's channel ("__CHANNEL__:{callback id}"), delivering to the calling web view.
std::expected<std::shared_ptr<Channel>, std::string> channel_arg(Shell& shell, const PluginCall& call) {
  auto it = call.args.find("onEvent");
  if (it == call.args.end() || it->is_null()) return std::unexpected(missing(call, "onEvent"));
  if (auto channel = shell.channel(call, *it)) return channel;
  return std::unexpected(
      fmt::format("invalid args `onEvent` for command `{}`: invalid channel value `{}`", call.command, it->dump()));
}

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
  // A kind of "deb" gives "tamsket-update.deb"; an empty kind gives the name without a suffix.
  s.package_name = kind.empty() ? "tamsket-update" : fmt::format("tamsket-update.{}", kind);
  return s;
}

Plugin updater_plugin(std::shared_ptr<updater::UpdaterService> service) {
  Plugin p;
  p.name = "updater";
  p.handle = [service](Shell& shell, PluginCall call) {
    // Copied, since the task still needs the name after this call has returned.
    const std::string cmd = call.command;
    Shell* sh = &shell;
    if (cmd == "check") {
      // The manifest is fetched on a task; the update joins the shell's resource table back on
      // the main loop (so `plugin:resources|close` releases it, and no task touches the table
      // once the loop has ended).
      return shell.runtime().spawn([service, sh, resolve = std::move(call.resolve)]() mutable {
        auto found = service->check();
        Shell::post([sh, found = std::move(found), resolve = std::move(resolve)]() mutable {
          // Three outcomes: a failed fetch is an error, no newer update is null, and a found one
          // is registered and offered.
          if (!found) return resolve(err_text(found.error().message));
          if (!found->has_value()) return resolve(ok_null());
          resolve(ok_json(updater::offer_update(sh->resources(), std::move(**found))));
        });
      });
    }
    if (cmd != "download" && cmd != "install" && cmd != "download_and_install")
      return call.resolve(err_text(fmt::format("Command plugin:updater|{} not allowed by ACL", cmd)));
    auto rid = rid_arg(call);
    if (!rid) return call.resolve(err_text(rid.error()));
    std::shared_ptr<Channel> channel;
    // Install takes no channel: the pointer stays null and the end frame below is skipped.
    if (cmd != "install") {
      auto ch = channel_arg(shell, call);
      if (!ch) return call.resolve(err_text(ch.error()));
      channel = std::move(*ch);
    }
    // Looked up here, in call order with `plugin:resources|close`; the task holds the
    // update until it ends even if the rid is closed meanwhile.
    auto update = updater::find_update(shell.resources(), *rid);
    shell.runtime().spawn([service, cmd, update = std::move(update), channel, resolve = std::move(call.resolve)] {
      Result<void> r;
      if (!update) {
        // A failed lookup is carried into the task instead of answered at once, so a download's
        // channel still gets its end frame before the error.
        r = std::unexpected(update.error());
      } else if (cmd == "install") {
        r = service->install(**update);
      } else {
        auto on_event = [&channel](const OrderedJson& e) { channel->send_json(to_json_text(e)); };
        r = cmd == "download" ? service->download(**update, on_event)
                              : service->download_and_install(**update, on_event);
      }
      // The end frame reaches the page before the answer does.
      if (channel) channel->end();
      resolve(done(r));
    });
  };
  return p;
}

}  // namespace tamsket::shell
