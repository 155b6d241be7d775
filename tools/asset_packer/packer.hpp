#pragma once
// Build-time half of the asset store: page rewriting, script hashes, the perfect-hash
// layout and the generated sources. The run-time half is src/context/asset_store.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tamsket::packer {

// "'sha256-" + base64(SHA-256(bytes)) + "'".
std::string hash_source(std::string_view bytes);

struct ProcessedPage {
  std::string html;                      // with the nonce placeholders written in
  std::vector<std::string> script_hashes;  // one per script element, in document order
};

// Adds a script-nonce placeholder to each script element whose src begins with "http", a
// style-nonce placeholder to each style element, and hashes every script element's text.
ProcessedPage process_page(std::string_view html);

struct PhfLayout {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // 2 per bucket
  std::uint32_t buckets = 0;
  std::vector<std::uint32_t> slot_to_key;     // slot -> index into the key list
};

// Buckets of average size five: the least whole number of buckets not below n / 5.
std::uint32_t bucket_count(std::size_t n);
PhfLayout build_phf(const std::vector<std::string>& keys, std::uint64_t seed = 0x74616d736b657431ULL);

struct PackedFile {
  std::string key;     // "/" + relative path
  std::string stored;  // brotli stream
};

struct PackResult {
  std::string blob;
  std::string table_cpp;  // defines embedded_asset_data()
  std::size_t entries = 0;
  std::size_t pages = 0;
};

// Walks `site` and builds the blob and the table source. The table refers to the blob
// through the symbols of the embedding source from `blob_asm`.
Result<PackResult> pack_site(const std::filesystem::path& site);
std::string blob_asm(const std::filesystem::path& blob_path);

std::string compress(std::string_view bytes, int quality);

}  // namespace tamsket::packer
