#include "lib/app_identifier.hpp"

namespace tamsket {

constinit const std::string_view kAppIdentifier = TAMSKET_APP_ID;

}  // namespace tamsket
