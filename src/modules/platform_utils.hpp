#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/compiler.hpp"

namespace tamsket {

// Fixed at build time: this build is for Linux on x86-64.
PlatformInfo get_platform_info();

struct ShellCommand {
  std::string program;
  std::vector<std::string> args;
};

// The terminal's shell: "/bin/bash" with "--login".
ShellCommand get_shell_command();

// The search path handed to terminal shells: the usual system folders, the user's own bin
// folders, then the inherited PATH.
std::string get_enhanced_path();
// The same from given parts: `inherited` empty or absent adds nothing, `home` absent skips
// the user's folders.
std::string enhanced_path(std::string_view inherited, const std::optional<std::filesystem::path>& home);

// HOME when set, else the password database's entry for this user.
std::optional<std::filesystem::path> user_home_dir();

}  // namespace tamsket
