/*
 * Reads the exit code argument and reports a missing, non-integer or out-of-range value as error
 * text.
 */
#include "modules/shell_plugins/process_exit.hpp"

#include <limits>

namespace tamsket {

std::expected<int, std::string> read_exit_code(const Args& args) {
  auto v = args.any("code");
  if (!v) return std::unexpected(v.error());
  auto n = json_as_i64(*v);
  if (!n) return std::unexpected(args.invalid("code", n.error().message));
  // Compared while still 64 bits wide: 2147483648 is refused here instead of being changed by the
  // cast.
  if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(args.invalid("code", fmt::format("invalid value: integer `{}`, expected i32", *n)));
  }
  return static_cast<int>(*n);
}

}  // namespace tamsket
