#pragma once
// Small file helpers of the lab store that keep the OS error number, so callers can tell
// a file that is gone from one that merely could not be read this time.
#include <cerrno>
#include <expected>
#include <filesystem>
#include <string>

#include "support/error.hpp"

namespace tamsket::duzivev_labs {

// The whole regular file, or the errno of the failure.
std::expected<std::string, int> read_whole(const std::filesystem::path& path);

// A sealed blob as read from disk: its first 12 bytes (fewer when the file is shorter)
// and everything after them, read straight into place for decryption.
struct SplitBlob {
  std::string nonce;
  std::string body;
};
std::expected<SplitBlob, int> read_split_blob(const std::filesystem::path& path, std::size_t nonce_size);

// True for errors that say the file is certainly not there.
inline bool is_gone(int err) { return err == ENOENT || err == ENOTDIR; }

// A new version-4 UUID; fails when the random source does.
Result<std::string> fresh_uuid();

}  // namespace tamsket::duzivev_labs
