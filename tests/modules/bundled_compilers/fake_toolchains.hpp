#pragma once
// Installed toolchains for tests, made by tools/make-fake-toolchains: executables that link
// to this machine's clang, clang++, java, javac, node, php and python3, with ready markers.
#include <filesystem>
#include <string>

#include "support/error.hpp"

namespace tamsket::testing {

std::filesystem::path fake_toolchains_tool();

// `only`: comma-separated install keys ("gcc,node"); empty for all five.
Result<void> make_fake_toolchains(const std::filesystem::path& data_dir, const std::string& only = {},
                                  bool markers = true);

}  // namespace tamsket::testing
