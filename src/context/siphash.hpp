#pragma once
// SipHash-1-3 with 128-bit output: the hash behind the asset store's perfect-hash maps.
// Shared by the build-time packer and the run-time lookup, so both agree bit for bit.
#include <cstdint>
#include <string_view>

namespace tamsket {

struct Hash128 {
  std::uint64_t h1 = 0;
  std::uint64_t h2 = 0;
};

constexpr std::uint64_t rotl64(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

constexpr Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
  std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
  v1 ^= 0xee;
  auto round = [&] {
    v0 += v1; v1 = rotl64(v1, 13); v1 ^= v0; v0 = rotl64(v0, 32);
    v2 += v3; v3 = rotl64(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl64(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl64(v1, 17); v1 ^= v2; v2 = rotl64(v2, 32);
  };
  const std::size_t len = data.size();
  const std::size_t whole = len - len % 8;
  auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])); };
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int j = 0; j < 8; ++j) m |= byte(i + j) << (8 * j);
    v3 ^= m;
    round();
    v0 ^= m;
  }
  std::uint64_t b = static_cast<std::uint64_t>(len) << 56;
  for (std::size_t j = 0; j < len % 8; ++j) b |= byte(whole + j) << (8 * j);
  v3 ^= b;
  round();
  v0 ^= b;
  v2 ^= 0xee;
  round(); round(); round();
  Hash128 out;
  out.h1 = v0 ^ v1 ^ v2 ^ v3;
  v1 ^= 0xdd;
  round(); round(); round();
  out.h2 = v0 ^ v1 ^ v2 ^ v3;
  return out;
}

// Where a key lands in a map of `size` entries with `buckets` displacement pairs.
struct PhfHashes {
  std::uint32_t g, f1, f2;
};

constexpr PhfHashes phf_hashes(std::uint64_t seed, std::string_view key) {
  Hash128 h = siphash13_128(0, seed, key);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
          static_cast<std::uint32_t>(h.h2)};
}

constexpr std::uint32_t phf_index(PhfHashes h, std::uint32_t d1, std::uint32_t d2, std::uint32_t size) {
  return (d2 + h.f1 * d1 + h.f2) % size;
}

}  // namespace tamsket
