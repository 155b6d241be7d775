#include "modules/platform_utils.hpp"

namespace tamsket {

PlatformInfo get_platform_info() { return PlatformInfo{"linux", "x64", "linux-x64"}; }

}  // namespace tamsket
