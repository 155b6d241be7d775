/*
 * Makes a fresh Ed25519 key and writes public keys and signatures in minisign's text layout, with
 * the whole file base64-encoded once more. Signing makes two signatures, one over the package or
 * its hash and one over the first signature plus the trusted comment, and the file writer lays
 * them out. The raw signer and the file writer can also be called alone, so a test can combine
 * parts that do not belong together.
 */
#include "modules/updater/signing.hpp"

#include <stdexcept>

#include "support/crypto.hpp"

namespace tamsket::updater::testing {
namespace {

std::string blake2b(std::string_view data) {
  EVP_MD* md = EVP_MD_fetch(nullptr, "BLAKE2B-512", nullptr);
  unsigned char out[64];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
  EVP_MD_free(md);
  return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

SigningKey::SigningKey() {
  EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!k) throw std::runtime_error("no Ed25519 key");
  key_.reset(k, EVP_PKEY_free);
  // The id is random and not derived from the key, so a forged file can carry this id with another
  // key's signature.
  key_id_ = *random_bytes(8);
}

std::string SigningKey::public_key() const {
  unsigned char pk[32];
  size_t n = sizeof pk;
  EVP_PKEY_get_raw_public_key(key_.get(), pk, &n);
  std::string line = base64_encode("Ed" + key_id_ + std::string(reinterpret_cast<char*>(pk), n));
  std::string file = "untrusted comment: minisign public key " + to_hex(key_id_) + "\n" + line + "\n";
  return base64_encode(file);
}

std::string SigningKey::raw_sign(std::string_view message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 takes no separate digest, hence the null one, and it signs the whole message in a
  // single EVP_DigestSign call.
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get());
  unsigned char sig[64];
  size_t n = sizeof sig;
  EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(ctx);
  return std::string(reinterpret_cast<char*>(sig), n);
}

std::string SigningKey::sign(std::string_view data, bool legacy, std::string_view trusted_comment) const {
  std::string sig = legacy ? raw_sign(data) : raw_sign(blake2b(data));
  // Covers the raw 64 signature bytes and the comment text alone, without the "trusted comment: "
  // prefix or the line break.
  std::string global = raw_sign(sig + std::string(trusted_comment));
  return signature_file(legacy ? "Ed" : "ED", key_id_, sig, trusted_comment, global);
}

std::string signature_file(std::string_view alg, std::string_view key_id, std::string_view sig,
                           std::string_view trusted_comment, std::string_view global_sig) {
  std::string file = "untrusted comment: signature from minisign secret key\n";
  // 2 + 8 + 64 = 74 bytes before encoding when the parts come from sign.
  file += base64_encode(std::string(alg) + std::string(key_id) + std::string(sig)) + "\n";
  file += "trusted comment: " + std::string(trusted_comment) + "\n";
  file += base64_encode(global_sig) + "\n";
  return base64_encode(file);
}

}  // namespace tamsket::updater::testing
