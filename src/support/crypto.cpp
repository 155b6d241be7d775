/*
 * Wraps OpenSSL's digests and AES-256-GCM and the kernel's random source, and adds hex and Base64
 * coders; binary data travels in std::string. The one-call hash functions feed a Digest and take
 * its hex form, while uuid_v4 builds on random_bytes and to_hex. Failures come back as a Result or
 * an empty optional, but Digest's constructor and uuid_v4 throw. Sealed data is the ciphertext
 * followed by the tag, without the nonce, so the caller must keep the nonce for decryption.
 */
#include "support/crypto.hpp"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace tamsket {

Digest::Digest(Kind kind) : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::bad_alloc();
  auto* md = kind == Kind::Sha256 ? EVP_sha256() : EVP_md5();
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), md, nullptr);
}

Digest::~Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Digest::update(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

// Finalises the context, so this or hex() may be called once, after the last update. The length is
// 32 bytes for SHA-256 and 16 for MD5.
std::string Digest::bytes() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string Digest::hex() { return to_hex(bytes()); }

std::string to_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that the shift yields 0 to 15: 0xAF gives 10 and 15, hence "af". A negative char
  // would index before the table.
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Digest d(Digest::Kind::Sha256);
  d.update(bytes);
  return d.hex();
}

std::string md5_hex(std::string_view bytes) {
  Digest d(Digest::Kind::Md5);
  d.update(bytes);
  return d.hex();
}

Result<std::string> sha256_file_hex(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error());
  Digest d(Digest::Kind::Sha256);
  char buf[1 << 16];
  // A read may return less than a full buffer, so only 0 means the end of the file.
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may overwrite errno.
      int e = errno;
      ::close(fd);
      return std::unexpected(os_error(e));
    }
    if (n == 0) break;
    d.update(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return d.hex();
}

Result<std::string> random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so each round
  // fills from where the last one stopped.
  while (got < n) {
    ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    got += static_cast<std::size_t>(r);
  }
  return out;
}

std::string uuid_v4() {
  auto raw = random_bytes(16);
  if (!raw) throw std::runtime_error(raw.error().message);
  auto& b = *raw;
  // Sets version 4 in the high half of byte 6 and the variant bits 10 at the top of byte 8,
  // leaving the other bits random: 0xAB becomes 0x4B, and 0xFF becomes 0xBF.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  auto h = to_hex(b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over: "M" (0x4D) splits into 19 and 16, giving "TQ==".
  if (i + 1 == bytes.size()) {
    std::uint32_t v = std::uint8_t(bytes[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only in the last two places of the last group; elsewhere '=' reaches
      // value() and is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after padding
      v[k] = value(c);
      if (v[k] < 0) return std::nullopt;
    }
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    // Non-canonical trailing bits are refused, as strict decoders do.
    if (pad == 1 && (v[2] & 3)) return std::nullopt;
    // With two pads only the top two bits of v[1] carry data: "TQ==" (16) passes, "TR==" (17) does
    // not.
    if (pad == 2 && (v[1] & 15)) return std::nullopt;
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

namespace {

// Frees the context on every return path. It must not be copied, or both copies would free the
// same context.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

Result<std::string> aes256gcm_encrypt(std::string_view key, std::string_view nonce, std::string_view plain,
                                      std::string_view aad) {
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize) return fail("invalid key or nonce length");
  CipherCtx c;
  // The cipher is chosen first, then key and nonce are set; with no length set in between, GCM's
  // default nonce of 12 bytes applies.
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) != 1)
    return fail("encryption failed");
  int len = 0;
  // A null output pointer marks the data as authenticated only, and it has to go in before the
  // plaintext.
  if (!aad.empty() && EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                        static_cast<int>(aad.size())) != 1)
    return fail("encryption failed");
  std::string out(plain.size() + kGcmTagSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_EncryptUpdate(c.ctx, o, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return fail("encryption failed");
  int fin = 0;
  // GCM adds no padding, so this writes no bytes, but the tag can be read only after it.
  if (EVP_EncryptFinal_ex(c.ctx, o + len, &fin) != 1) return fail("encryption failed");
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagSize, o + plain.size()) != 1)
    return fail("encryption failed");
  return out;
}

Result<std::string> aes256gcm_decrypt(std::string_view key, std::string_view nonce, std::string_view sealed,
                                      std::string_view aad) {
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize) return fail("invalid key or nonce length");
  // Input of exactly the tag size is valid and decrypts to an empty string.
  if (sealed.size() < kGcmTagSize) return fail("aead::Error");
  const auto body = sealed.substr(0, sealed.size() - kGcmTagSize);
  std::string tag(sealed.substr(body.size()));
  CipherCtx c;
  if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) != 1)
    return fail("aead::Error");
  int len = 0;
  if (!aad.empty() && EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                        static_cast<int>(aad.size())) != 1)
    return fail("aead::Error");
  std::string out(body.size(), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_DecryptUpdate(c.ctx, o, &len, reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size())) != 1)
    return fail("aead::Error");
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) != 1) return fail("aead::Error");
  int fin = 0;
  // The tag is compared here, so it must be set beforehand, and out stays unverified until this
  // succeeds. A wrong key, nonce or aad, or a changed byte, fails at this point.
  if (EVP_DecryptFinal_ex(c.ctx, o + len, &fin) != 1) return fail("aead::Error");
  return out;
}

}  // namespace tamsket
