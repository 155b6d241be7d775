#include "modules/duzivev_labs/file_io.hpp"

#include <algorithm>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

std::expected<BlobFile, int> open_blob_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Reading without blocking means nothing to a regular file; a FIFO opened so is refused
  // unread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno == ENXIO ? 0 : errno);  // ENXIO: a socket
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(0);
  }
  const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  if (size > max_bytes) {
    ::close(fd);
    return std::unexpected(EFBIG);
  }
  return BlobFile(fd, size);
}

std::expected<SplitBlob, int> read_split_blob(const std::filesystem::path& path, std::size_t nonce_size,
                                              std::size_t max_bytes) {
  // Four system calls for a whole file.
  auto file = open_blob_file(path, max_bytes);
  if (!file) return std::unexpected(file.error());
  const int fd = file->fd();
  const std::size_t size = file->size();
  SplitBlob blob;
  blob.nonce.resize(nonce_size);
  const std::size_t body = size > nonce_size ? size - nonce_size : 0;
  std::size_t got = 0;
  int err = 0;
  // Nonce and body in one read; one byte more than the expected size shows the end.
  blob.body.resize_and_overwrite(body + 1, [&](char* p, std::size_t) {
    iovec parts[2] = {{blob.nonce.data(), nonce_size}, {p, body + 1}};
    ssize_t n = 0;
    do {
      n = ::readv(fd, parts, 2);
    } while (n < 0 && errno == EINTR);
    if (n < 0) err = errno;
    got = n > 0 ? static_cast<std::size_t>(n) : 0;
    return got > nonce_size ? got - nonce_size : 0;
  });
  if (!err && got != size) {
    // Short of the size, or past it: the file changed under us; read on to its end.
    std::size_t have = std::min(got, nonce_size);
    while (!err && have < nonce_size) {
      ssize_t n = ::read(fd, blob.nonce.data() + have, nonce_size - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    blob.nonce.resize(have);
    if (!err && have == nonce_size) err = read_rest(fd, blob.body, 0);
  } else if (got < nonce_size) {
    blob.nonce.resize(got);
  }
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
