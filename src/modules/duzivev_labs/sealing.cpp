#include "modules/duzivev_labs/sealing.hpp"

#include <cerrno>
#include <climits>

#include <memory>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"

namespace tamsket::duzivev_labs {
namespace {

constexpr std::string_view kTruncated = "Lab file is truncated";
constexpr std::string_view kDecryptFailed = "Lab file failed to decrypt";
constexpr std::string_view kEncryptFailed = "Could not encrypt a lab file";
// GCM allows 2^36 - 32 bytes per message; the OpenSSL calls take int lengths, which is tighter.
constexpr std::size_t kMaxSealInput = INT_MAX;

}  // namespace

std::string file_aad(std::int64_t lab_id, std::string_view path) {
  return fmt::format("{}{}/{}", kAadPrefix, lab_id, path);
}

std::string index_aad(std::int64_t lab_id) { return fmt::format("{}{}{}", kAadPrefix, lab_id, kIndexAadSuffix); }

std::string blob_name(std::string_view path) { return sha256_hex(path) + ".bin"; }

LabCipher::LabCipher(std::string key)
    : key_(std::move(key)), gcm_(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr), EVP_CIPHER_free) {}

Result<std::string> LabCipher::seal(std::string_view aad, std::string_view plain) const {
  if (plain.size() > kMaxSealInput || aad.size() > kMaxSealInput) return fail(std::string(kEncryptFailed));
  // A nonce we cannot draw fresh is never replaced by a weaker one.
  auto nonce = random_bytes(kGcmNonceSize);
  if (!nonce) return fail(std::string(kEncryptFailed));
  auto body = aes256gcm_encrypt(key_, *nonce, plain, aad);
  if (!body) return fail(std::string(kEncryptFailed));
  std::string out;
  out.reserve(nonce->size() + body->size());
  out += *nonce;
  out += *body;
  return out;
}

Result<std::string> LabCipher::open(std::string_view aad, std::string_view blob) const {
  if (blob.size() < kSealOverhead) return fail(std::string(kTruncated));
  if (blob.size() - kGcmNonceSize > kMaxSealInput || aad.size() > kMaxSealInput)
    return fail(std::string(kDecryptFailed));
  auto plain = aes256gcm_decrypt(key_, blob.substr(0, kGcmNonceSize), blob.substr(kGcmNonceSize), aad);
  if (!plain) return fail(std::string(kDecryptFailed));
  return std::move(*plain);
}

Result<void> LabCipher::open_in_place(std::string_view aad, std::string_view nonce, std::string& body) const {
  auto refuse = [&body](std::string_view text) {
    body.clear();
    return fail(std::string(text));
  };
  if (nonce.size() != kGcmNonceSize || body.size() < kGcmTagSize) return refuse(kTruncated);
  const std::size_t n = body.size() - kGcmTagSize;
  if (n > kMaxSealInput || aad.size() > kMaxSealInput) return refuse(kDecryptFailed);
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  auto* data = reinterpret_cast<unsigned char*>(body.data());
  int len = 0, fin = 0;
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), gcm_ ? gcm_.get() : EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key_.data()),
                               reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), data, &len, data, static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, data + n) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), data + len, &fin) == 1;
  if (!ok) return refuse(kDecryptFailed);
  body.resize(n);
  return {};
}

Result<LabCipher> set_up_cipher(const std::filesystem::path& data_dir, bool labs_exist) {
  const auto key_path = data_dir / kKeyFileName;
  int fd = ::open(key_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    // Only a key that is certainly absent or of the wrong length is replaced; one we
    // merely failed to read may still be the key every installed lab was sealed with.
    auto existing = read_file(key_path);
    if (!existing) return fail(fmt::format("Could not read the labs key: {}", existing.error().message));
    if (existing->size() == kAesKeySize) return LabCipher(std::move(*existing));
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return fail(fmt::format("Could not read the labs key: {}", last_os_error().message));
  }
  if (labs_exist) log::warn("[offline store] encryption key missing; existing data is unreadable");
  auto key = random_bytes(kAesKeySize);
  if (!key) return fail(fmt::format("Could not store the labs key: {}", key.error().message));
  if (auto made = create_dirs(data_dir); !made)
    return fail(fmt::format("Could not store the labs key: {}", made.error().message));
  if (auto written = atomic_write(key_path, *key, 0600); !written)
    return fail(fmt::format("Could not store the labs key: {}", written.error().message));
  return LabCipher(std::move(*key));
}

}  // namespace tamsket::duzivev_labs
