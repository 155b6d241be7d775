#pragma once
// Reading `plugin:process|exit`'s code: a whole number that fits an i32.
#include <cstdint>
#include <expected>
#include <string>

#include "lib/command.hpp"

namespace tamsket {

std::expected<int, std::string> read_exit_code(const Args& args);

}  // namespace tamsket
