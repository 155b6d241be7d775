/*
 * Decides whether a web page may run a plug-in command and whether the file-system plug-in may
 * touch a path. The capability entries are flattened once, on first use, into a sorted table of
 * grants, which check_access searches by name and filters by origin and label. The path decision
 * is separate: the grants carry no path limit, and check_fs_path resolves a path on disk and
 * matches it against the fs scope. An origin handed to check_access should have the form
 * page_origin produces, since local grants compare it exactly.
 */
#include "context/acl.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>

#include <fmt/format.h>

#include "context/config.hpp"

namespace tamsket::acl {
namespace {

constexpr std::string_view kCapabilitySets[] = {"default", "sql", "window", "shell", "updater"};

// One permission: the plug-in and the commands it allows.
struct Permission {
  std::string_view id;
  std::string_view plugin;
  std::span<const std::string_view> commands;
};

constexpr std::string_view kApp[] = {"version", "name", "shell_version", "identifier", "bundle_type"};
constexpr std::string_view kEvent[] = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::string_view kImage[] = {"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::string_view kMenu[] = {"new",
                                      "append",
                                      "prepend",
                                      "insert",
                                      "remove",
                                      "remove_at",
                                      "items",
                                      "get",
                                      "popup",
                                      "create_default",
                                      "set_as_app_menu",
                                      "set_as_window_menu",
                                      "text",
                                      "set_text",
                                      "is_enabled",
                                      "set_enabled",
                                      "set_accelerator",
                                      "set_as_windows_menu_for_nsapp",
                                      "set_as_help_menu_for_nsapp",
                                      "is_checked",
                                      "set_checked",
                                      "set_icon"};
constexpr std::string_view kPath[] = {"resolve_directory", "resolve", "normalize", "join",
                                      "dirname",           "extname", "basename",  "is_absolute"};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kTray[] = {"new",
                                      "get_by_id",
                                      "remove_by_id",
                                      "set_icon",
                                      "set_menu",
                                      "set_tooltip",
                                      "set_title",
                                      "set_visible",
                                      "set_temp_dir_path",
                                      "set_icon_as_template",
                                      "set_show_menu_on_left_click"};
constexpr std::string_view kWebview[] = {"get_all_webviews", "webview_position", "webview_size",
                                         "internal_toggle_devtools"};
constexpr std::string_view kWindowQueries[] = {
    "get_all_windows", "scale_factor",    "inner_position",    "outer_position",  "inner_size",
    "outer_size",      "is_fullscreen",   "is_minimized",      "is_maximized",    "is_focused",
    "is_decorated",    "is_resizable",    "is_maximizable",    "is_minimizable",  "is_closable",
    "is_visible",      "is_enabled",      "title",             "current_monitor", "primary_monitor",
    "monitor_from_point", "available_monitors", "cursor_position", "theme",       "is_always_on_top",
    "internal_toggle_maximize"};
constexpr std::string_view kWindowFullscreen[] = {"set_fullscreen"};
constexpr std::string_view kFsRead[] = {"read_dir",       "read_file",
                                        "read",           "open",
                                        "read_text_file", "read_text_file_lines",
                                        "read_text_file_lines_next", "seek",
                                        "stat",           "lstat",
                                        "fstat",          "exists",
                                        "size",           "watch",
                                        "unwatch"};
constexpr std::string_view kFsWrite[] = {"mkdir",    "create", "copy_file", "remove",     "rename",
                                         "truncate", "ftruncate", "write",  "write_file", "write_text_file",
                                         "open",     "seek"};
// Permission lists may overlap. The names here are also in kFsRead, so plugin:fs|stat gets two
// grants, and open and seek are shared by the read and write lists in the same way.
constexpr std::string_view kFsMeta[] = {"read_dir", "stat", "lstat", "fstat", "exists", "size"};
constexpr std::string_view kProcess[] = {"exit", "restart"};
constexpr std::string_view kShell[] = {"open"};
constexpr std::string_view kSqlDefault[] = {"close", "load", "select"};
constexpr std::string_view kSqlExecute[] = {"execute"};
constexpr std::string_view kUpdater[] = {"check", "download", "install", "download_and_install"};

// The capability sets as (set, permission) pairs, in the configuration's order.
struct SetEntry {
  std::string_view capability;
  Permission permission;
};

// A permission may appear under several sets: core:window:default is in both default and window,
// so plugin:window|title yields two grants that differ in their capability. Removing one of the
// two entries leaves the command allowed through the other.
constexpr SetEntry kSetEntries[] = {
    {"default", {"core:app:default", "app", kApp}},
    {"default", {"core:event:default", "event", kEvent}},
    {"default", {"core:image:default", "image", kImage}},
    {"default", {"core:menu:default", "menu", kMenu}},
    {"default", {"core:path:default", "path", kPath}},
    {"default", {"core:resources:default", "resources", kResources}},
    {"default", {"core:tray:default", "tray", kTray}},
    {"default", {"core:webview:default", "webview", kWebview}},
    {"default", {"core:window:default", "window", kWindowQueries}},
    {"default", {"fs:allow-appdata-read-recursive", "fs", kFsRead}},
    {"default", {"fs:allow-appdata-write-recursive", "fs", kFsWrite}},
    {"default", {"fs:allow-appdata-meta-recursive", "fs", kFsMeta}},
    {"default", {"process:default", "process", kProcess}},
    {"sql", {"sql:default", "sql", kSqlDefault}},
    {"sql", {"sql:allow-execute", "sql", kSqlExecute}},
    {"window", {"core:window:default", "window", kWindowQueries}},
    {"window", {"core:window:allow-set-fullscreen", "window", kWindowFullscreen}},
    {"shell", {"shell:default", "shell", kShell}},
    {"updater", {"updater:default", "updater", kUpdater}},
    {"updater", {"core:app:default", "app", kApp}},
};

constexpr std::string_view kMainOnly[] = {"main"};

struct Table {
  std::deque<std::string> names;  // owns the full command names the grants point to (stable)
  std::vector<Grant> grants;
};

const Table& table() {
  static const Table t = [] {
    Table out;
    std::size_t count = 0;
    for (const auto& e : kSetEntries) count += e.permission.commands.size();
    out.grants.reserve(count);
    for (const auto& e : kSetEntries) {
      for (auto cmd : e.permission.commands) {
        // The grant below keeps a view of this string, and a deque does not move its elements on
        // push_back. In a vector, growth could relocate short strings and leave the views
        // dangling. Plugin fs with command stat gives plugin:fs|stat.
        out.names.push_back(fmt::format("plugin:{}|{}", e.permission.plugin, cmd));
        // The web-view patterns stay empty, so the window label alone has to match, and it must be
        // main.
        out.grants.push_back(Grant{out.names.back(), e.capability, e.permission.id, kMainOnly, {},
                                   ExecutionContext::Local, {}, std::nullopt});
      }
    }
    // The sort is what lets grants_of use a binary search. The stable form keeps the order of
    // kSetEntries among equal names, so plugin:fs|open lists its read grant before its write
    // grant.
    std::stable_sort(out.grants.begin(), out.grants.end(),
                     [](const Grant& a, const Grant& b) { return a.command < b.command; });
    return out;
  }();
  return t;
}

// Each of the three fs permissions brings the data-folder pair.
constexpr std::string_view kFsAllow[] = {"$APPDATA", "$APPDATA/**", "$APPDATA", "$APPDATA/**",
                                         "$APPDATA", "$APPDATA/**"};
constexpr Scope kFsScope{kFsAllow, {}};

// Tests the origin first and then the labels. A match in either pattern list is enough, and a
// grant with both lists empty fits nobody.
bool fits(const Grant& g, std::string_view window, std::string_view webview, std::string_view origin) {
  if (g.context == ExecutionContext::Local) {
    if (origin != config::kAppOrigin) return false;
  } else if (!label_matches(g.remote_url, origin)) {
    return false;
  }
  for (auto p : g.windows) {
    if (label_matches(p, window)) return true;
  }
  for (auto p : g.webviews) {
    if (label_matches(p, webview)) return true;
  }
  return false;
}

// `all` must be sorted by command. The run of equal names is returned as a view into it; an
// unknown name or an empty table gives an empty span.
std::span<const Grant> grants_of(std::span<const Grant> all, std::string_view command) {
  // equal_range calls the comparison with the grant on either side, so the lambda looks at the
  // type of its first argument to know which one holds the command.
  auto [lo, hi] = std::equal_range(all.begin(), all.end(), command, [](const auto& a, const auto& b) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Grant>) {
      return a.command < b;
    } else {
      return a < b.command;
    }
  });
  return {lo, hi};
}

}  // namespace

std::span<const std::string_view> capability_sets() { return kCapabilitySets; }

std::span<const Grant> allowed_grants() { return table().grants; }

std::span<const Grant> denied_grants() { return {}; }

// The pointers refer to the static table and stay valid for the life of the program. Repeated
// grants are all returned: for the main window at the application origin, plugin:fs|stat gives two
// results.
std::vector<const Grant*> check_access(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, std::string_view origin) {
  std::vector<const Grant*> out;
  // Denials are settled before anything is collected: one that fits returns the still empty
  // vector, which means refused.
  for (const auto& g : grants_of(denied_grants(), command)) {
    if (fits(g, window_label, webview_label, origin)) return out;
  }
  for (const auto& g : grants_of(allowed_grants(), command)) {
    if (fits(g, window_label, webview_label, origin)) out.push_back(&g);
  }
  return out;
}

bool is_plugin_command(std::string_view name) { return name.starts_with("plugin:"); }

std::string refusal_text(std::string_view command) { return fmt::format("Command {} not allowed by ACL", command); }

std::string page_origin(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (char c : uri.substr(0, colon)) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
  }
  if (uri.substr(colon, 3) != "://") return {};
  auto host_start = colon + 3;
  auto host_end = uri.find_first_of("/?#", host_start);
  if (host_end == std::string_view::npos) host_end = uri.size();
  auto authority = uri.substr(host_start, host_end - host_start);
  // The host follows the last @, so a user part that looks like a host is not mistaken for it.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return {};
  std::string out;
  for (char c : uri.substr(0, colon)) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  out += "://";
  for (char c : authority) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool label_matches(std::string_view pat, std::string_view s) { return wildcard_matches(pat, s); }

const Scope* global_scope(std::string_view plugin) { return plugin == "fs" ? &kFsScope : nullptr; }

// `out` starts as Forbidden, so each early return is a refusal. With the data folder at
// /home/u/data and no links involved, the path /home/u/data/../x is matched as /home/u/x, not as
// the text that was passed.
FsDecision check_fs_path(std::string_view path, const std::filesystem::path& app_data, bool follow_last) {
  FsDecision out;
  // A NUL would cut the path short in system calls, so the file touched would differ from the one
  // checked.
  if (path.empty() || path.find('\0') != std::string_view::npos) return out;
  std::error_code ec;
  std::filesystem::path p{std::string(path)};
  if (p.is_relative()) {
    p = std::filesystem::absolute(p, ec);
    if (ec) return out;
  }
  // The existing part with every link resolved, the rest made lexically clean.
  std::filesystem::path real;
  auto name = p.filename();
  // An empty name, "." or ".." is not an entry that could be kept as a link, so such paths are
  // resolved whole even when `follow_last` is false.
  if (!follow_last && !name.empty() && name != "." && name != "..") {
    // The parent alone is resolved: for a link a in the data folder that points elsewhere, the
    // path checked is that of a, not of its target.
    real = std::filesystem::weakly_canonical(p.parent_path(), ec) / name;
  } else {
    real = std::filesystem::weakly_canonical(p, ec);
  }
  if (ec) return out;
  // The base is resolved as well; if the data folder is itself reached through a link, an
  // unresolved base would not line up with the resolved path.
  auto base = std::filesystem::weakly_canonical(app_data, ec);
  if (ec) return out;
  std::string real_text = real.string();
  std::string base_text = base.string();
  while (real_text.size() > 1 && real_text.back() == '/') real_text.pop_back();
  while (base_text.size() > 1 && base_text.back() == '/') base_text.pop_back();
  const Scope* scope = global_scope("fs");
  for (auto d : scope->deny) {
    if (scope_pattern_matches(d, real_text, base_text)) return out;
  }
  for (auto a : scope->allow) {
    if (scope_pattern_matches(a, real_text, base_text)) {
      out.access = FsAccess::Allowed;
      // Hands back the very text that was matched, so the caller can act on the resolved path
      // instead of resolving the original again.
      out.resolved = std::filesystem::path(real_text);
      return out;
    }
  }
  return out;
}

std::string forbidden_path_text(std::string_view path) { return fmt::format("forbidden path: {}", path); }

}  // namespace tamsket::acl
