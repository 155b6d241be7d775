#pragma once
// An asset store laid out in memory by the packer's own layout code, for lookup tests.
#include <string>
#include <vector>

#include "asset_packer/packer.hpp"
#include "context/asset_store.hpp"

namespace tamsket::testing {

struct MemoryStore {
  std::string blob;
  std::vector<AssetEntry> entries;
  std::vector<std::uint32_t> disp;
  AssetStoreData data;

  // Each file as (key, contents); contents are compressed as the packer does.
  explicit MemoryStore(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(f.first);
    auto layout = packer::build_phf(keys);
    std::vector<BlobRef> key_refs, data_refs;
    for (const auto& f : files) {
      key_refs.push_back({blob.size(), f.first.size()});
      blob += f.first;
    }
    for (const auto& f : files) {
      auto stored = packer::compress(f.second, 5);
      data_refs.push_back({blob.size(), stored.size()});
      blob += stored;
    }
    for (auto k : layout.slot_to_key) entries.push_back({key_refs[k], data_refs[k]});
    disp = layout.displacements;
    data.blob = reinterpret_cast<const unsigned char*>(blob.data());
    data.blob_size = blob.size();
    data.entries = entries.data();
    data.entry_map = {layout.seed, disp.data(), layout.buckets, static_cast<std::uint32_t>(files.size())};
  }
  MemoryStore(const MemoryStore&) = delete;
  AssetStore store() const { return AssetStore(data); }
};

}  // namespace tamsket::testing
