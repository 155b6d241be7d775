#include "modules/shell_plugins/open_url.hpp"

#include <cctype>
#include <csignal>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tamsket {
namespace {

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

Result<void> launch_opener(const std::string& address, const std::string& opener) {
  std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(address.c_str()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);  // SIGPIPE is ignored in the app only
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, opener.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(fmt::format("Failed to open {}: {}", address, os_error_text(rc)));
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace tamsket
