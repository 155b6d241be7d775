#pragma once
// Digests, random bytes, UUIDs, Base64 and AES-256-GCM on OpenSSL 3 EVP.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

// Incremental digest; `hex()` ends it.
class Digest {
 public:
  enum class Kind { Sha256, Md5 };
  explicit Digest(Kind kind);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void update(std::string_view bytes);
  std::string bytes();  // raw digest
  std::string hex();    // lower-case hex

 private:
  void* ctx_;
};

std::string sha256_hex(std::string_view bytes);
std::string md5_hex(std::string_view bytes);
// Streams a file through SHA-256.
Result<std::string> sha256_file_hex(const std::string& path);

// Operating-system random bytes.
Result<std::string> random_bytes(std::size_t n);
// Version-4 UUID in hyphenated lower-case form.
std::string uuid_v4();

std::string base64_encode(std::string_view bytes);
// Strict standard alphabet with padding; no blanks or line breaks.
std::optional<std::string> base64_decode(std::string_view text);

std::string to_hex(std::string_view bytes);

inline constexpr std::size_t kAesKeySize = 32, kGcmNonceSize = 12, kGcmTagSize = 16;
// Returns ciphertext followed by the 16-byte tag.
Result<std::string> aes256gcm_encrypt(std::string_view key, std::string_view nonce, std::string_view plain,
                                      std::string_view aad = {});
// Takes ciphertext followed by the tag; fails when the tag does not verify.
Result<std::string> aes256gcm_decrypt(std::string_view key, std::string_view nonce, std::string_view sealed,
                                      std::string_view aad = {});

}  // namespace tamsket
