#pragma once
// Errors are values: a text message, turned into the command's own wording at the boundary.
#include <expected>
#include <string>
#include <utility>

namespace tamsket {

struct Error {
  std::string message;
  // The cause is the network (no connection, a transfer that broke off), so a message to
  // the user may suggest checking the connection.
  bool network = false;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

// "{description} (os error {n})", the one form every OS failure is shown in.
std::string os_error_text(int errnum);
inline Error os_error(int errnum) { return Error{os_error_text(errnum)}; }
// Same, for the current errno.
Error last_os_error();

}  // namespace tamsket
