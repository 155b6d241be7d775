#pragma once
// The embedded asset store: brotli-compressed files keyed by "/" + path, found through a
// perfect-hash map generated at build time (tools/asset_packer), so nothing is built at start.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsket {

// A span of the store's blob.
struct BlobRef {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct AssetEntry {
  BlobRef key;
  BlobRef data;  // one complete brotli stream
};

struct PageHashEntry {
  BlobRef key;
  std::uint32_t first = 0;  // into AssetStoreData::page_hash_list
  std::uint32_t count = 0;
};

// A perfect-hash map over `size` slots with `buckets` displacement pairs (d1, d2).
struct PhfTable {
  std::uint64_t seed = 0;
  const std::uint32_t* displacements = nullptr;  // 2 * buckets
  std::uint32_t buckets = 0;
  std::uint32_t size = 0;
};

// The generated tables: plain constants, laid out by the packer.
struct AssetStoreData {
  const unsigned char* blob = nullptr;
  std::size_t blob_size = 0;
  const AssetEntry* entries = nullptr;
  PhfTable entry_map;
  const BlobRef* global_hashes = nullptr;  // hash sources of every script file
  std::uint32_t global_hash_count = 0;
  const PageHashEntry* pages = nullptr;
  PhfTable page_map;
  const BlobRef* page_hash_list = nullptr;
};


class AssetStore {
 public:
  explicit AssetStore(const AssetStoreData& data) : d_(data) {}

  std::size_t size() const { return d_.entry_map.size; }
  std::optional<std::uint32_t> find(std::string_view key) const;
  std::string_view key_at(std::uint32_t index) const { return text(d_.entries[index].key); }
  std::string_view stored_at(std::uint32_t index) const { return text(d_.entries[index].data); }

  // The decompressed file, or none when the key is not in the store (or its entry is damaged).
  std::optional<std::string> get(std::string_view key) const;
  static std::optional<std::string> decompress(std::string_view stored);

  // The global script hashes followed by the page's own list (nothing more for a non-page).
  std::vector<std::string_view> script_hashes(std::string_view page_key) const;

 private:
  std::string_view text(BlobRef r) const {
    return {reinterpret_cast<const char*>(d_.blob) + r.offset, static_cast<std::size_t>(r.size)};
  }
  AssetStoreData d_;
};

}  // namespace tamsket

namespace tamsket {

// Tokens the packer writes into pages and the server replaces with a fresh nonce per occurrence.
inline constexpr std::string_view kScriptNoncePlaceholder = "__TAMSKET_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__TAMSKET_STYLE_NONCE__";

}  // namespace tamsket
