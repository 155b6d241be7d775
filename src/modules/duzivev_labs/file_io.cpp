#include "modules/duzivev_labs/file_io.hpp"

#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/crypto.hpp"

namespace tamsket::duzivev_labs {

std::expected<std::string, int> read_whole(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<std::string> fresh_uuid() {
  try {
    return uuid_v4();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tamsket::duzivev_labs
