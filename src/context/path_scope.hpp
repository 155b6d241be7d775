#pragma once
// Path scopes of the shell's protocols and plug-ins: glob patterns over path components in
// which "**" spans any number of folders and no wildcard matches a name that begins with ".".
#include <filesystem>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tamsket {

// "*" (any run) and "?" (one byte) over the whole of `text`.
bool wildcard_matches(std::string_view pattern, std::string_view text);

// `pattern` and `path` are absolute, "/"-separated; "$APPDATA" in the pattern is `app_data`.
bool scope_pattern_matches(std::string_view pattern, std::string_view path, std::string_view app_data);

// A lexically clean absolute path: no "." or ".." components and no empty ones.
bool is_clean_absolute(std::string_view path);

enum class ScopeVerdict { Allowed, Forbidden, Missing };

struct ScopeCheck {
  ScopeVerdict verdict = ScopeVerdict::Forbidden;
  std::filesystem::path resolved;  // set when allowed
};

// Checks `path` against `patterns` twice: as written (it must be clean), and after every
// symlink is resolved (against the resolved data folder), so neither ".." nor a link can
// leave the scope. A path that does not exist inside the scope is Missing.
ScopeCheck check_scope(std::string_view path, const std::vector<std::string_view>& patterns,
                       const std::filesystem::path& app_data);

}  // namespace tamsket
