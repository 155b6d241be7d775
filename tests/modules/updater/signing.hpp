#pragma once
// A signing key made in the test, writing minisign key and signature files as a release
// pipeline would.
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace tamsket::updater::testing {

class SigningKey {
 public:
  SigningKey();
  // Base64 of the public-key file (what the configuration carries).
  std::string public_key() const;
  // Base64 of the signature file for `data` (prehashed "ED" unless legacy).
  std::string sign(std::string_view data, bool legacy = false,
                   std::string_view trusted_comment = "timestamp:1765800000\tfile:tamsket.deb") const;
  // Raw pieces for forging tests.
  std::string raw_sign(std::string_view message) const;
  std::string key_id() const { return key_id_; }

 private:
  std::shared_ptr<EVP_PKEY> key_;
  std::string key_id_;
};

// A signature file from its parts (each part raw bytes, encoded here).
std::string signature_file(std::string_view alg, std::string_view key_id, std::string_view sig,
                           std::string_view trusted_comment, std::string_view global_sig);

}  // namespace tamsket::updater::testing
