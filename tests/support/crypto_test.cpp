/*
 * Checks digests, UUIDs, Base64 and AES-256-GCM against known answers, by round trips and with
 * input that must be refused. A refusal shows as an empty result, not as an exception.
 */
#include "support/crypto.hpp"

#include <regex>
#include <set>

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(Crypto, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Crypto, UuidIsVersion4AndFresh) {
  std::set<std::string> seen;
  // The 4 is the version digit; the digit from 8 to b holds the variant, whose top two bits are
  // 10.
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 100; ++i) {
    auto u = uuid_v4();
    EXPECT_TRUE(std::regex_match(u, form)) << u;
    EXPECT_TRUE(seen.insert(u).second);
  }
}

TEST(Crypto, Base64IsStrict) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  // aGk= and aGl= differ only in the last digit: k is 36, 100100 in binary, and l is 37, 100101.
  // Two bytes use just its upper four bits, so l leaves a stray 1 and is refused.
  const std::vector<Case> cases = {
      {"", ""},         {"aGk=", "hi"},     {"aGVsbG8=", "hello"}, {"YWJj", "abc"},
      {"aGk", std::nullopt},  {"aG k=", std::nullopt}, {"aGk=\n", std::nullopt}, {"a===", std::nullopt},
      {"aGk=aGk=", std::nullopt}, {"aGl=", std::nullopt},  // non-zero trailing bits
      {"aG-_", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
  // Lengths 0 to 3 cover each amount of padding.
  for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", std::string("\0\xff\x10", 3)})
    EXPECT_EQ(base64_decode(base64_encode(s)), s);
}

TEST(Crypto, AesGcmRoundTripAndTamperDetection) {
  std::string key(32, 'k'), nonce(12, 'n');
  auto sealed = aes256gcm_encrypt(key, nonce, "secret lab file", "aad");
  ASSERT_TRUE(sealed);
  // GCM keeps the text's length, 15 bytes here, and the 16-byte tag is added to it.
  EXPECT_EQ(sealed->size(), 15u + 16u);
  EXPECT_EQ(*aes256gcm_decrypt(key, nonce, *sealed, "aad"), "secret lab file");
  auto bad = *sealed;
  bad[0] ^= 1;
  EXPECT_FALSE(aes256gcm_decrypt(key, nonce, bad, "aad"));
  EXPECT_FALSE(aes256gcm_decrypt(key, nonce, *sealed, "other"));
  EXPECT_FALSE(aes256gcm_decrypt(std::string(32, 'x'), nonce, *sealed, "aad"));
  EXPECT_FALSE(aes256gcm_encrypt("short", nonce, "x"));
}

}  // namespace
}  // namespace tamsket
