/*
 * Decodes a base64-wrapped minisign public key and signature, and checks a package's bytes against
 * them with OpenSSL. Two layers of base64 are undone: the outer one yields the text file, and its
 * key and signature lines are then decoded into binary records of fixed size. Verification goes on
 * only when sizes, algorithm mark and key id fit, and then needs two good signatures from the same
 * key: one over the package or its digest, one over that signature joined with the trusted
 * comment.
 */
#include "modules/updater/minisign.hpp"

#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "support/crypto.hpp"

namespace tamsket::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The views point into `text`, so the decoded string must outlive the result. Trailing blank lines
// are dropped, so "a\nb\n\n" gives two lines; verify_signature's exact line count relies on that.
// Blank lines in the middle are kept.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Base64 that tolerates blanks around it (files end with a line break).
std::optional<std::string> decode(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r' || text.front() == ' ')) text.remove_prefix(1);
  return base64_decode(text);
}

// No digest is named at init because Ed25519 does its own hashing and takes the message in one
// call. An OpenSSL error or a signature of the wrong length gives false, the same as a mismatch.
bool ed25519_verify(const PublicKey& key, std::string_view sig, std::string_view msg) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pk(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()), EVP_PKEY_free);
  if (!pk) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pk.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

// The result is the raw digest, 64 bytes and not hex, since these bytes are themselves the signed
// message.
Result<std::string> blake2b512(std::string_view data) {
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "BLAKE2B-512", nullptr), EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 || EVP_DigestFinal_ex(ctx.get(), out, &n) != 1)
    return fail("the BLAKE2b-512 digest is not available");
  return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  auto file = decode(base64_file);
  if (!file) return fail("the update public key is not valid base64");
  auto lines = lines_of(*file);
  std::string_view key_line;
  for (auto line : lines) {
    // The first line that is neither blank nor an untrusted comment is taken as the key. If there
    // is none, key_line stays empty and the size check below refuses it.
    if (!line.starts_with(kUntrusted) && !line.empty()) {
      key_line = line;
      break;
    }
  }
  auto raw = decode(key_line);
  // 42 bytes are 2 of algorithm mark, 8 of key id and 32 of key. The size must be checked before
  // the copies, which fill fixed arrays.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return fail("the update public key is not a minisign public key");
  PublicKey key;
  std::copy(raw->begin() + 2, raw->begin() + 10, key.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), key.key.begin());
  return key;
}

Result<void> verify_signature(std::string_view data, std::string_view signature, const PublicKey& key) {
  auto file = decode(signature);
  if (!file) return fail("the update signature is not valid base64");
  auto lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail("the update signature is not a minisign signature");
  auto sig = decode(lines[1]);
  auto global = decode(lines[3]);
  // 74 bytes are 2 of algorithm mark, 8 of key id and 64 of signature; the global signature is the
  // bare 64 bytes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return fail("the update signature is not a minisign signature");
  const std::string alg = sig->substr(0, 2);
  if (alg != "Ed" && alg != "ED") return fail("the update signature uses an unsupported algorithm");
  if (sig->compare(2, 8, reinterpret_cast<const char*>(key.key_id.data()), 8) != 0)
    return fail("the update was signed with another key than the configured one");
  const std::string_view file_sig = std::string_view(*sig).substr(10);
  bool good;
  // "ED" means the signature covers the BLAKE2b-512 digest, "Ed" that it covers the package bytes
  // themselves.
  if (alg == "ED") {
    auto digest = blake2b512(data);
    if (!digest) return std::unexpected(digest.error());
    good = ed25519_verify(key, file_sig, *digest);
  } else {
    good = ed25519_verify(key, file_sig, data);
  }
  if (!good) return fail("the update package does not match its signature");
  // The signed message is the 64 signature bytes followed by the comment text without its prefix.
  // This ties the comment to this one file signature, so it cannot be moved to another.
  std::string trusted(file_sig);
  trusted += lines[2].substr(kTrusted.size());
  if (!ed25519_verify(key, *global, trusted)) return fail("the trusted comment of the update signature is forged");
  return {};
}

}  // namespace tamsket::updater
