#pragma once
// The capability table of the shell's plug-in commands, resolved at build time from the five
// capability sets, and the access check the shell runs before a plug-in command. The
// program's own commands never pass through here.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/path_scope.hpp"

namespace tamsket::acl {

enum class ExecutionContext { Local, Remote };

struct Grant {
  std::string_view command;     // "plugin:{plugin}|{command}"
  std::string_view capability;  // the capability set that brings it
  std::string_view permission;  // the permission inside that set
  std::span<const std::string_view> windows;   // glob patterns over window labels
  std::span<const std::string_view> webviews;  // glob patterns over web-view labels
  ExecutionContext context = ExecutionContext::Local;
  std::string_view remote_url;            // URL pattern of a remote grant
  std::optional<std::string_view> scope;  // key into the per-command scope table
};

// The capability sets the configuration lists, in order.
std::span<const std::string_view> capability_sets();

// Every allowed grant, sorted by command name (repeated grants of one command are adjacent).
std::span<const Grant> allowed_grants();
// The denied table has the same shape; it is empty.
std::span<const Grant> denied_grants();

// The grants of `command` that fit the caller; empty means refused.
std::vector<const Grant*> check_access(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, std::string_view origin);

// "plugin:" names go through the check; the program's own commands skip it.
bool is_plugin_command(std::string_view name);
std::string refusal_text(std::string_view command);

// "scheme://host[:port]" of a page address; empty when it has none.
std::string page_origin(std::string_view uri);

// Glob with "*" and "?" over a whole label.
bool label_matches(std::string_view pattern, std::string_view label);

// A plug-in's global scope: allow and deny entries of {"path": pattern}.
struct Scope {
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};
// The global scope of `plugin`, or null; only "fs" has one.
const Scope* global_scope(std::string_view plugin);

// The file-system plug-in's decision for one path, as the scope entries allow it.
enum class FsAccess { Allowed, Forbidden };
struct FsDecision {
  FsAccess access = FsAccess::Forbidden;
  std::filesystem::path resolved;  // the path to touch, symlinks resolved, when allowed
};
// `path` may not exist yet (a file being created): then its folder must resolve inside the
// scope and its own name must match. "..", "." and symlinks are resolved before matching.
// With `follow_last` false the last name is taken as it is (lstat, remove, rename act on a
// link itself, not on what it points to).
FsDecision check_fs_path(std::string_view path, const std::filesystem::path& app_data, bool follow_last = true);
std::string forbidden_path_text(std::string_view path);

}  // namespace tamsket::acl
