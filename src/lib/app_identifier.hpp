#pragma once
// The application identifier. Each program links its own definition (app_identifier.cpp,
// built per program), so the release and the automation programs share one compiled core.
#include <string_view>

namespace tamsket {

extern const std::string_view kAppIdentifier;

}  // namespace tamsket
