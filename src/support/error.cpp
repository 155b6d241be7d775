#include "support/error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tamsket {

std::string os_error_text(int errnum) {
  char buf[256];
  // GNU strerror_r returns the message pointer, which may not be buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, errnum);
}

Error last_os_error() { return os_error(errno); }

}  // namespace tamsket
