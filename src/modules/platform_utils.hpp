#pragma once
#include "types/compiler.hpp"

namespace tamsket {

// Fixed at build time: this build is for Linux on x86-64.
PlatformInfo get_platform_info();

}  // namespace tamsket
