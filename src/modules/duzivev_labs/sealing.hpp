#pragma once
// Sealed blobs of the lab store: nonce (12) | AES-256-GCM ciphertext | tag (16), bound to
// the lab and path by associated data. The key lives in the data folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "support/error.hpp"

struct evp_cipher_st;

namespace tamsket::duzivev_labs {

// Both texts are part of every sealed blob's associated data: changing either one makes
// every installed lab unreadable.
inline constexpr std::string_view kAadPrefix = "ovxlab/";
inline constexpr std::string_view kIndexAadSuffix = "#index";

inline constexpr std::string_view kKeyFileName = ".duzivev_labs.key";
inline constexpr std::size_t kSealOverhead = 28;

// Prefix, lab id in signed decimal, '/', path as given.
std::string file_aad(std::int64_t lab_id, std::string_view path);
// Prefix, lab id in signed decimal, index suffix.
std::string index_aad(std::int64_t lab_id);
// SHA-256 of the path in lower-case hex, then ".bin".
std::string blob_name(std::string_view path);

// An AES-256-GCM key ready for sealing and opening; read-only once built, so any number
// of threads may use it at once.
class LabCipher {
 public:
  explicit LabCipher(std::string key);
  Result<std::string> seal(std::string_view aad, std::string_view plain) const;
  Result<std::string> open(std::string_view aad, std::string_view blob) const;
  // Opens a blob already split into its nonce and the rest (ciphertext and tag), decrypting
  // in place: on success `body` holds the plaintext, on failure it is emptied.
  Result<void> open_in_place(std::string_view aad, std::string_view nonce, std::string& body) const;
  // Opens the blob that the regular file `fd` holds from its current offset to its end,
  // decrypting each piece as it is read: the ciphertext passes through a small buffer that
  // stays in the processor's cache instead of a copy of the whole file. `size_hint` is the
  // file's size when opened; reading stops with EFBIG past `max_bytes`. The outer error is
  // the read's errno, the inner one the blob's own fault (truncated, or not opening).
  std::expected<Result<std::string>, int> open_file(std::string_view aad, int fd, std::size_t size_hint,
                                                    std::size_t max_bytes) const;

 private:
  std::string key_;
  // The cipher looked up once: a lookup per file is a tenth of serving a small one.
  std::shared_ptr<evp_cipher_st> gcm_;
};

// Reads the store key from `data_dir`, or makes and stores a new one when the file is
// missing or of the wrong length. `labs_exist` only decides whether a replaced key is
// worth a warning. The error is the text every later use of the store returns.
Result<LabCipher> set_up_cipher(const std::filesystem::path& data_dir, bool labs_exist);

}  // namespace tamsket::duzivev_labs
