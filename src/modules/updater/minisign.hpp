#pragma once
// Signatures of update packages: the minisign format (Ed25519 over the file, or over its
// BLAKE2b-512 digest, plus a signature over the trusted comment).
#include <array>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket::updater {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// The configured key: base64 of a public-key file (a comment line, then the key line).
Result<PublicKey> parse_public_key(std::string_view base64_file);

// `signature` is base64 of a signature file, as update manifests carry it. Succeeds only
// when the key ids match and both the file signature and the trusted comment verify.
Result<void> verify_signature(std::string_view data, std::string_view signature, const PublicKey& key);

}  // namespace tamsket::updater
