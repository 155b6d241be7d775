#pragma once
#include <string>
#include <string_view>

namespace tamsket {

// The standard reason phrase of an HTTP status code, or "<unknown status code>".
std::string_view reason_phrase(long status);
// "{code} {reason phrase}", e.g. "503 Service Unavailable".
std::string status_text(long status);

}  // namespace tamsket
