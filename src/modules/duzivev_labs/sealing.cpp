#include "modules/duzivev_labs/sealing.hpp"

#include <cerrno>
#include <climits>
#include <cstring>

#include <algorithm>

#include <memory>

#include <openssl/evp.h>
#include <unistd.h>

#include <fmt/format.h>

#include "modules/duzivev_labs/file_io.hpp"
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

std::expected<Result<std::string>, int> LabCipher::open_file(std::string_view aad, int fd, std::size_t size_hint,
                                                             std::size_t max_bytes) const {
  using Outcome = std::expected<Result<std::string>, int>;
  auto refuse = [](std::string_view text) -> Outcome { return Result<std::string>(fail(std::string(text))); };
  // Large enough that a big file takes few reads, small enough to stay in the cache.
  constexpr std::size_t kPiece = 256 * 1024;
  thread_local std::unique_ptr<unsigned char[]> piece_buffer;
  if (!piece_buffer) piece_buffer = std::make_unique<unsigned char[]>(kPiece + kGcmTagSize);
  unsigned char* buf = piece_buffer.get();

  // A short read of a regular file is its end: asking for one byte more than the size it
  // had when opened finds the end without another call.
  std::size_t total = 0;
  bool at_end = false;
  auto read_some = [&](unsigned char* p, std::size_t room) -> std::expected<std::size_t, int> {
    if (at_end) return 0;
    const std::size_t ask = total <= size_hint ? std::min(room, size_hint - total + 1) : room;
    ssize_t n = 0;
    do {
      n = ::read(fd, p, ask);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return std::unexpected(errno);
    total += static_cast<std::size_t>(n);
    if (total > max_bytes) return std::unexpected(EFBIG);
    if (static_cast<std::size_t>(n) < ask) at_end = true;
    return static_cast<std::size_t>(n);
  };

  // The nonce comes with the first piece: a small file is read in one call.
  std::size_t held = 0;
  while (held < kGcmNonceSize) {
    auto n = read_some(buf + held, kPiece - held);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    held += *n;
  }
  if (held < kGcmNonceSize) return refuse(kTruncated);

  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  if (aad.size() > kMaxSealInput || !ctx ||
      EVP_DecryptInit_ex(ctx.get(), gcm_ ? gcm_.get() : EVP_aes_256_gcm(), nullptr,
                         reinterpret_cast<const unsigned char*>(key_.data()), buf) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) != 1)
    return refuse(kDecryptFailed);

  // The plaintext is written once, straight into the answer; the last 16 bytes read so far
  // stay in `buf`, since the tag is whatever the file ends with.
  std::string out;
  const std::size_t expected = size_hint > kSealOverhead ? size_hint - kSealOverhead : 0;
  out.resize_and_overwrite(expected, [](char*, std::size_t n) { return n; });
  std::size_t written = 0;
  unsigned char* data = buf + kGcmNonceSize;
  held -= kGcmNonceSize;
  for (;;) {
    if (held > kGcmTagSize) {
      const std::size_t ready = held - kGcmTagSize;
      if (written + ready > kMaxSealInput) return refuse(kDecryptFailed);
      if (written + ready > out.size()) out.resize(written + ready);
      if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &len, data,
                            static_cast<int>(ready)) != 1)
        return refuse(kDecryptFailed);
      written += static_cast<std::size_t>(len);
      std::memmove(buf, data + ready, kGcmTagSize);
      held = kGcmTagSize;
    } else if (data != buf) {
      std::memmove(buf, data, held);
    }
    data = buf;
    auto n = read_some(buf + held, kPiece);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    held += *n;
  }
  if (held < kGcmTagSize) return refuse(kTruncated);
  int fin = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, data) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &fin) != 1)
    return refuse(kDecryptFailed);
  out.resize(written);
  return Result<std::string>(std::move(out));
}

Result<LabCipher> set_up_cipher(const std::filesystem::path& data_dir, bool labs_exist) {
  const auto key_path = data_dir / kKeyFileName;
  // Opened without blocking, so a FIFO or device standing there is refused unread: the
  // first listing runs on the window's thread. Only a key that is certainly absent or of the
  // wrong length is replaced; one we merely failed to read may still be the key every
  // installed lab was sealed with.
  auto existing = read_whole(key_path, kAesKeySize);
  if (existing && existing->size() == kAesKeySize) return LabCipher(std::move(*existing));
  if (!existing && !is_gone(existing.error()) && existing.error() != EFBIG)
    return fail(fmt::format("Could not read the labs key: {}", read_failure_text(existing.error(), kAesKeySize)));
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
