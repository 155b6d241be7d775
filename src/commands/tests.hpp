#pragma once
#include "lib/command.hpp"

namespace tamsket::commands {

// fetch_test_v2, the cache files, the image lookup and the school logo.
void register_tests_commands(CommandTable& table);

}  // namespace tamsket::commands
