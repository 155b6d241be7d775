/*
 * Finds embedded files by key and unpacks them on request. Keys, streams and hashes are views into
 * one constant blob; find maps a key to a slot index, and decompress turns the stored bytes into
 * an owned string. The same hash lookup serves the file table and the page table.
 */
#include "context/asset_store.hpp"

#include <brotli/decode.h>

#include "context/siphash.hpp"

namespace tamsket {

template <class SlotKey>
std::optional<std::uint32_t> phf_find(const PhfTable& table, std::string_view key, SlotKey slot_key) {
  // An empty map has nothing to index, and with no buckets the modulo below would divide by zero.
  if (table.size == 0 || table.buckets == 0) return std::nullopt;
  PhfHashes h = phf_hashes(table.seed, key);
  std::uint32_t bucket = h.g % table.buckets;
  std::uint32_t index = phf_index(h, table.displacements[2 * bucket], table.displacements[2 * bucket + 1], table.size);
  // The hash sends unknown keys to some slot as well, so this comparison is what tells a hit from
  // a miss.
  if (slot_key(index) != key) return std::nullopt;
  return index;
}

std::optional<std::uint32_t> AssetStore::find(std::string_view key) const {
  return phf_find(d_.entry_map, key, [this](std::uint32_t i) { return text(d_.entries[i].key); });
}

std::optional<std::string> AssetStore::decompress(std::string_view stored) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  // A file is about as large as its stream at least (an incompressible one, such as media,
  // is stored nearly as it is), so a large entry is not copied again and again as it grows.
  out.reserve(stored.size());
  std::size_t avail_in = stored.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
  BrotliDecoderResult r;
  do {
    // With no output room offered, the decoder keeps its output inside and BrotliDecoderTakeOutput
    // lends it out; a lent chunk must be copied before the next decoder call.
    std::size_t avail_out = 0;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, nullptr, nullptr);
    std::size_t n = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(st, &n);
    out.append(reinterpret_cast<const char*>(chunk), n);
    while (BrotliDecoderHasMoreOutput(st)) {
      chunk = BrotliDecoderTakeOutput(st, &n);
      out.append(reinterpret_cast<const char*>(chunk), n);
    }
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  // A truncated stream ends in a request for more input and is treated as damaged; its partial
  // output is dropped.
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::optional<std::string> AssetStore::get(std::string_view key) const {
  auto i = find(key);
  if (!i) return std::nullopt;
  return decompress(stored_at(*i));
}

std::vector<std::string_view> AssetStore::script_hashes(std::string_view page_key) const {
  std::vector<std::string_view> out;
  out.reserve(d_.global_hash_count);
  for (std::uint32_t i = 0; i < d_.global_hash_count; ++i) out.push_back(text(d_.global_hashes[i]));
  auto p = phf_find(d_.page_map, page_key, [this](std::uint32_t i) { return text(d_.pages[i].key); });
  if (p) {
    const PageHashEntry& e = d_.pages[*p];
    // With first 4 and count 2 this adds list items 4 and 5.
    for (std::uint32_t i = 0; i < e.count; ++i) out.push_back(text(d_.page_hash_list[e.first + i]));
  }
  return out;
}

}  // namespace tamsket
