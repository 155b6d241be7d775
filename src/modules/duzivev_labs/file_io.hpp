#pragma once
// Small file helpers of the lab store that keep the OS error number, so callers can tell
// a file that is gone from one that merely could not be read this time.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "support/error.hpp"

namespace tamsket::duzivev_labs {

// The whole regular file of at most `max_bytes`, or the errno of the failure: 0 for a
// FIFO, socket or device (refused at once, never read), EFBIG past the bound.
std::expected<std::string, int> read_whole(const std::filesystem::path& path, std::size_t max_bytes);

// What read_whole's or read_split_blob's errno says, for messages.
std::string read_failure_text(int err, std::size_t max_bytes);

// An open regular file and its size when opened; closed with the object.
class BlobFile {
 public:
  BlobFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
  BlobFile(BlobFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
  BlobFile& operator=(BlobFile&&) = delete;
  BlobFile(const BlobFile&) = delete;
  ~BlobFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  int fd_;
  std::size_t size_;
};
// The regular file of at most `max_bytes` at `path`, open for reading (errors as for
// read_whole); two system calls.
std::expected<BlobFile, int> open_blob_file(const std::filesystem::path& path, std::size_t max_bytes);

// A sealed blob as read from disk: its first 12 bytes (fewer when the file is shorter)
// and everything after them, read straight into place for decryption.
struct SplitBlob {
  std::string nonce;
  std::string body;
};
// The file must be a regular one of at most `max_bytes` (errors as for read_whole).
std::expected<SplitBlob, int> read_split_blob(const std::filesystem::path& path, std::size_t nonce_size,
                                              std::size_t max_bytes = SIZE_MAX);

// True for errors that say the file is certainly not there.
inline bool is_gone(int err) { return err == ENOENT || err == ENOTDIR; }

// A new version-4 UUID; fails when the random source does.
Result<std::string> fresh_uuid();

}  // namespace tamsket::duzivev_labs
