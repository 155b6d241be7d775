/*
 * Decides whether an address may be opened and starts the opener program on it. The two steps are
 * separate: launch_opener does not call check_open_address, so a caller that wants the limit on
 * schemes runs the check first.
 */
#include "modules/shell_plugins/open_url.hpp"

#include <cctype>

#include <fmt/format.h>

#include "support/subprocess.hpp"

namespace tamsket {
namespace {

// The cast matters because tolower is undefined for negative values, which bytes above 0x7f can be
// as plain char.
std::string lower(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

Result<void> check_open_address(std::string_view address) {
  auto refuse = [&] {
    return fail(fmt::format("not allowed to open {}: only http, https and mailto addresses can be opened", address));
  };
  for (unsigned char c : address) {
    // Refuses spaces, control characters and DEL anywhere in the address; bytes from 0x80 up pass.
    if (c <= 0x20 || c == 0x7f) return refuse();
  }
  auto colon = address.find(':');
  if (colon == std::string_view::npos) return refuse();
  std::string scheme = lower(address.substr(0, colon));
  std::string_view rest = address.substr(colon + 1);
  if (scheme == "mailto") return rest.empty() ? refuse() : Result<void>{};
  if (scheme != "http" && scheme != "https") return refuse();
  if (!rest.starts_with("//")) return refuse();
  auto tail = rest.substr(2);
  auto authority = tail.substr(0, tail.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty() || authority.front() == ':') return refuse();
  return {};
}

// Success means only that the opener was started, not that it managed to open the address.
Result<void> launch_opener(const std::string& address, const std::string& opener) {
  // Never waited for: the dropped child is collected by the background reaper.
  auto opened = subprocess::spawn({.argv = {opener, address},
                                   .stdin_mode = subprocess::Stdio::Null,
                                   .stdout_mode = subprocess::Stdio::Inherit,
                                   .stderr_mode = subprocess::Stdio::Inherit,
                                   .users_own = true});
  if (!opened) return fail(fmt::format("Failed to open {}: {}", address, opened.error().message));
  return {};
}

}  // namespace tamsket
