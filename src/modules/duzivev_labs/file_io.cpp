#include "modules/duzivev_labs/file_io.hpp"

#include <algorithm>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace tamsket::duzivev_labs {

std::expected<std::string, int> read_whole(const std::filesystem::path& path, std::size_t max_bytes) {
  auto fd = open_regular_file_errno(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  auto out = read_fd_to_end_errno(*fd, max_bytes);
  ::close(*fd);
  return out;
}

std::string read_failure_text(int err, std::size_t max_bytes) {
  if (err == 0) return std::string(kNotARegularFile);
  if (err == EFBIG) return file_too_large_text(max_bytes);
  return os_error_text(err);
}

namespace {

// Appends to `out` until end of file; `hint` sizes the buffer so that a file of the
// expected size is read without reallocating or copying.
int read_rest(int fd, std::string& out, std::size_t hint) {
  std::size_t cap = out.size() + std::max<std::size_t>(hint, 4096);
  for (;;) {
    const std::size_t have = out.size();
    if (have == cap) cap += std::max<std::size_t>(cap / 2, 65536);
    ssize_t got = 0;
    int err = 0;
    out.resize_and_overwrite(cap, [&](char* p, std::size_t) {
      do {
        got = ::read(fd, p + have, cap - have);
      } while (got < 0 && errno == EINTR);
      if (got < 0) err = errno;
      return have + static_cast<std::size_t>(got > 0 ? got : 0);
    });
    if (err) return err;
    if (got == 0) return 0;
  }
}

}  // namespace

std::expected<SplitBlob, int> read_split_blob(const std::filesystem::path& path, std::size_t nonce_size,
                                              std::size_t max_bytes) {
  auto opened = open_regular_file_errno(path, O_RDONLY);
  if (!opened) return std::unexpected(opened.error());
  const int fd = *opened;
  struct stat st {};
  std::size_t size = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) size = static_cast<std::size_t>(st.st_size);
  if (size > max_bytes) {
    ::close(fd);
    return std::unexpected(EFBIG);
  }
  SplitBlob blob;
  int err = 0;
  while (!err && blob.nonce.size() < nonce_size) {
    char buf[64];
    ssize_t n = ::read(fd, buf, nonce_size - blob.nonce.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    blob.nonce.append(buf, static_cast<std::size_t>(n));
  }
  if (!err && blob.nonce.size() == nonce_size) {
    // One read more than the expected size shows end of file without a second buffer.
    err = read_rest(fd, blob.body, size > nonce_size ? size - nonce_size + 1 : 0);
  }
  ::close(fd);
  if (err) return std::unexpected(err);
  return blob;
}

Result<std::string> fresh_uuid() {
  try {
    return uuid_v4();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tamsket::duzivev_labs
