#include "asset_packer/packer.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>

#include <brotli/encode.h>
#include <fmt/format.h>

#include "context/asset_store.hpp"
#include "context/siphash.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace tamsket::packer {
namespace {

bool starts_with_ci(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

std::size_t find_ci(std::string_view text, std::size_t from, std::string_view word) {
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    if (starts_with_ci(text, i, word)) return i;
  }
  return std::string_view::npos;
}

struct StartTag {
  std::size_t end = 0;        // one past '>'
  std::size_t insert_at = 0;  // where a new attribute goes (before '>' or "/>")
  std::optional<std::string> src;
  bool has_nonce = false;
};

// Parses the attributes of a start tag whose name ends at `pos`.
std::optional<StartTag> parse_start_tag(std::string_view html, std::size_t pos) {
  StartTag tag;
  std::size_t i = pos;
  while (i < html.size()) {
    char c = html[i];
    if (c == '>') {
      tag.end = i + 1;
      tag.insert_at = (i > pos && html[i - 1] == '/') ? i - 1 : i;
      return tag;
    }
    if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
      ++i;
      continue;
    }
    std::size_t name_start = i;
    while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '=' &&
           html[i] != '>' && !(html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>'))
      ++i;
    std::string name(html.substr(name_start, i - name_start));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
    std::string value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        char q = html[i++];
        std::size_t close = html.find(q, i);
        if (close == std::string_view::npos) return std::nullopt;
        value = std::string(html.substr(i, close - i));
        i = close + 1;
      } else {
        std::size_t vs = i;
        while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>') ++i;
        value = std::string(html.substr(vs, i - vs));
      }
    }
    if (name == "src") tag.src = value;
    if (name == "nonce") tag.has_nonce = true;
  }
  return std::nullopt;
}

bool is_text_name(std::string_view key) {
  static constexpr std::string_view kText[] = {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".xml",
                                               ".map", ".ts", ".md", ".csv", ".ovx", ".wasm"};
  for (auto ext : kText) {
    if (key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext) return true;
  }
  return false;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string cpp_array(const std::vector<std::uint64_t>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    out += fmt::format("{}u,", values[i]);
    if (i % 12 == 11) out += '\n';
  }
  return out;
}

}  // namespace

std::string hash_source(std::string_view bytes) {
  Digest d(Digest::Kind::Sha256);
  d.update(bytes);
  return "'sha256-" + base64_encode(d.bytes()) + "'";
}

ProcessedPage process_page(std::string_view html) {
  ProcessedPage out;
  std::size_t copied = 0;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    bool script = starts_with_ci(html, i, "<script");
    bool style = !script && starts_with_ci(html, i, "<style");
    std::size_t name_end = i + (script ? 7 : 6);
    if ((!script && !style) || name_end >= html.size() ||
        !(std::isspace(static_cast<unsigned char>(html[name_end])) || html[name_end] == '>' || html[name_end] == '/')) {
      ++i;
      continue;
    }
    auto tag = parse_start_tag(html, name_end);
    if (!tag) break;
    std::size_t close = find_ci(html, tag->end, script ? "</script" : "</style");
    std::size_t content_end = close == std::string_view::npos ? html.size() : close;
    if (script) out.script_hashes.push_back(hash_source(html.substr(tag->end, content_end - tag->end)));
    bool wants_nonce = !tag->has_nonce && (style || (tag->src && tag->src->starts_with("http")));
    if (wants_nonce) {
      out.html.append(html.substr(copied, tag->insert_at - copied));
      out.html += fmt::format(" nonce=\"{}\"", script ? kScriptNoncePlaceholder : kStyleNoncePlaceholder);
      copied = tag->insert_at;
    }
    i = content_end;
  }
  out.html.append(html.substr(copied));
  return out;
}

std::uint32_t bucket_count(std::size_t n) { return static_cast<std::uint32_t>(std::max<std::size_t>(1, (n + 4) / 5)); }

PhfLayout build_phf(const std::vector<std::string>& keys, std::uint64_t seed) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  const std::uint32_t b = bucket_count(n);
  for (;; seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) {
    std::vector<PhfHashes> hashes;
    hashes.reserve(n);
    for (const auto& k : keys) hashes.push_back(phf_hashes(seed, k));
    std::vector<std::vector<std::uint32_t>> buckets(b);
    for (std::uint32_t k = 0; k < n; ++k) buckets[hashes[k].g % b].push_back(k);
    std::vector<std::uint32_t> order(b);
    for (std::uint32_t j = 0; j < b; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(),
                     [&](auto x, auto y) { return buckets[x].size() > buckets[y].size(); });

    PhfLayout layout;
    layout.seed = seed;
    layout.buckets = b;
    layout.displacements.assign(2 * b, 0);
    layout.slot_to_key.assign(n, UINT32_MAX);
    std::vector<std::uint32_t> generation(n, 0);  // marks slots taken by the bucket being tried
    std::uint32_t gen = 0;
    bool ok = true;
    std::vector<std::uint32_t> slots;
    for (std::uint32_t bi : order) {
      const auto& members = buckets[bi];
      if (members.empty()) break;
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          ++gen;
          slots.clear();
          bool fits = true;
          for (auto k : members) {
            std::uint32_t s = phf_index(hashes[k], d1, d2, n);
            if (layout.slot_to_key[s] != UINT32_MAX || generation[s] == gen) {
              fits = false;
              break;
            }
            generation[s] = gen;
            slots.push_back(s);
          }
          if (!fits) continue;
          for (std::size_t m = 0; m < members.size(); ++m) layout.slot_to_key[slots[m]] = members[m];
          layout.displacements[2 * bi] = d1;
          layout.displacements[2 * bi + 1] = d2;
          placed = true;
        }
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    if (ok) return layout;
  }
}

namespace {

// Brotli's working memory for one file, kept by the thread from file to file: the encoder
// asks for tens of MiB of tables each time, and touching fresh pages for every file cost
// more than a third of the packing. Nothing is freed while one file is compressed; `reset`
// makes all of it free for the next.
class EncoderArena {
 public:
  static void* alloc(void* opaque, std::size_t size) { return static_cast<EncoderArena*>(opaque)->take(size); }
  static void release(void*, void*) {}
  void reset() {
    for (auto& c : chunks_) c.used = 0;
    current_ = 0;
  }

 private:
  static constexpr std::size_t kChunk = 64u << 20;
  struct Chunk {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0, used = 0;
  };
  void* take(std::size_t size) {
    size = (size + 63) & ~std::size_t{63};
    for (; current_ < chunks_.size(); ++current_) {
      Chunk& c = chunks_[current_];
      if (c.size - c.used >= size) {
        void* p = c.data.get() + c.used;
        c.used += size;
        return p;
      }
    }
    const std::size_t n = std::max(size, kChunk);
    auto* raw = new (std::nothrow) std::byte[n];
    if (!raw) return nullptr;
    chunks_.push_back({std::unique_ptr<std::byte[]>(raw), n, size});
    return raw;
  }
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;
};

}  // namespace

std::string compress(std::string_view bytes, int quality) {
  thread_local EncoderArena arena;
  arena.reset();
  std::unique_ptr<BrotliEncoderState, void (*)(BrotliEncoderState*)> enc(
      BrotliEncoderCreateInstance(&EncoderArena::alloc, &EncoderArena::release, &arena), BrotliEncoderDestroyInstance);
  if (!enc) return {};
  // The parameters of the one-shot call, so the bytes are the same as it gives.
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_LGWIN, 22);
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);
  BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_SIZE_HINT,
                            static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 1u << 30)));
  std::size_t out_size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (out_size == 0) out_size = bytes.size() + 1024;
  std::string out;
  bool ok = true;
  out.resize_and_overwrite(out_size, [&](char* p, std::size_t n) {
    std::size_t in_left = bytes.size(), out_left = n;
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto* next_out = reinterpret_cast<std::uint8_t*>(p);
    ok = BrotliEncoderCompressStream(enc.get(), BROTLI_OPERATION_FINISH, &in_left, &next_in, &out_left, &next_out,
                                     nullptr) &&
         BrotliEncoderIsFinished(enc.get());
    return ok ? n - out_left : 0;
  });
  if (!ok) return {};
  return out;
}

Result<PackResult> pack_site(const std::filesystem::path& site) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(site, ec)) return fail(fmt::format("{} is not a folder", site.string()));

  // Walk in a stable order so builds are reproducible.
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(site, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) return fail(fmt::format("cannot walk {}: {}", site.string(), ec.message()));
  std::sort(files.begin(), files.end());

  struct Item {
    std::string key;
    std::string stored;
    std::optional<std::vector<std::string>> page_hashes;
    std::optional<std::string> script_hash;
    std::string error;
  };
  std::vector<Item> items(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      Item& item = items[i];
      item.key = "/" + fs::relative(files[i], site).generic_string();
      auto bytes = read_file(files[i]);
      if (!bytes) {
        item.error = fmt::format("cannot read {}: {}", files[i].string(), bytes.error().message);
        continue;
      }
      std::string body = std::move(*bytes);
      if (ends_with(item.key, ".html")) {
        auto page = process_page(body);
        body = std::move(page.html);
        item.page_hashes = std::move(page.script_hashes);
      } else if (ends_with(item.key, ".js") || ends_with(item.key, ".mjs")) {
        item.script_hash = hash_source(body);
      }
      item.stored = compress(body, is_text_name(item.key) ? 9 : 5);
      if (item.stored.empty()) item.error = fmt::format("cannot compress {}", item.key);
    }
  };
  std::vector<std::thread> pool;
  unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  for (const auto& item : items) {
    if (!item.error.empty()) return fail(item.error);
  }

  PackResult out;
  std::string& blob = out.blob;
  auto put = [&blob](std::string_view bytes) {
    std::uint64_t off = blob.size();
    blob.append(bytes);
    return std::pair<std::uint64_t, std::uint64_t>{off, bytes.size()};
  };

  std::vector<std::string> keys;
  for (const auto& item : items) keys.push_back(item.key);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> key_refs;
  for (const auto& k : keys) key_refs.push_back(put(k));

  std::vector<std::uint64_t> global_hashes;
  std::vector<std::string> page_keys;
  std::vector<std::size_t> page_items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].script_hash) {
      auto r = put(*items[i].script_hash);
      global_hashes.insert(global_hashes.end(), {r.first, r.second});
    }
    if (items[i].page_hashes) {
      page_keys.push_back(items[i].key);
      page_items.push_back(i);
    }
  }
  std::vector<std::uint64_t> page_hash_list;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> page_ranges;
  for (auto i : page_items) {
    auto first = static_cast<std::uint32_t>(page_hash_list.size() / 2);
    for (const auto& h : *items[i].page_hashes) {
      auto r = put(h);
      page_hash_list.insert(page_hash_list.end(), {r.first, r.second});
    }
    page_ranges.emplace_back(first, static_cast<std::uint32_t>(items[i].page_hashes->size()));
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> data_refs;
  for (const auto& item : items) data_refs.push_back(put(item.stored));

  // One seed for both maps: build_phf keeps a seed that works, so this settles at once.
  PhfLayout emap = build_phf(keys);
  PhfLayout pmap = build_phf(page_keys, emap.seed);
  while (pmap.seed != emap.seed) {
    emap = build_phf(keys, pmap.seed);
    pmap = build_phf(page_keys, emap.seed);
  }

  std::vector<std::uint64_t> entries;
  for (std::uint32_t s = 0; s < keys.size(); ++s) {
    auto k = emap.slot_to_key[s];
    entries.insert(entries.end(), {key_refs[k].first, key_refs[k].second, data_refs[k].first, data_refs[k].second});
  }
  std::vector<std::uint64_t> pages;
  for (std::uint32_t s = 0; s < page_keys.size(); ++s) {
    auto p = pmap.slot_to_key[s];
    auto k = page_items[p];
    pages.insert(pages.end(), {key_refs[k].first, key_refs[k].second, page_ranges[p].first, page_ranges[p].second});
  }
  auto u64s = [](const std::vector<std::uint32_t>& v) { return std::vector<std::uint64_t>(v.begin(), v.end()); };

  // Zero-length arrays are not C++: every array carries one spare element.
  std::string& cpp = out.table_cpp;
  cpp += "// Generated by tamsket-pack-assets. Do not edit.\n";
  cpp += "#include \"context/embedded_assets.hpp\"\n\n";
  cpp += "extern \"C\" const unsigned char tamsket_asset_blob[];\n";
  cpp += "extern \"C\" const unsigned char tamsket_asset_blob_end[];\n\n";
  cpp += "namespace tamsket {\nnamespace {\n\n";
  auto emit_structs = [&](const char* type, const char* name, const std::vector<std::uint64_t>& flat, std::size_t width,
                          auto fmt_row) {
    cpp += fmt::format("const {} {}[] = {{\n", type, name);
    for (std::size_t i = 0; i + width <= flat.size(); i += width) cpp += fmt_row(&flat[i]);
    cpp += fmt::format("{}{{}}}};\n", "");
  };
  emit_structs("AssetEntry", "kEntries", entries, 4, [](const std::uint64_t* r) {
    return fmt::format("{{{{{}u,{}u}},{{{}u,{}u}}}},\n", r[0], r[1], r[2], r[3]);
  });
  emit_structs("PageHashEntry", "kPages", pages, 4, [](const std::uint64_t* r) {
    return fmt::format("{{{{{}u,{}u}},{}u,{}u}},\n", r[0], r[1], r[2], r[3]);
  });
  emit_structs("BlobRef", "kGlobalHashes", global_hashes, 2,
               [](const std::uint64_t* r) { return fmt::format("{{{}u,{}u}},\n", r[0], r[1]); });
  emit_structs("BlobRef", "kPageHashList", page_hash_list, 2,
               [](const std::uint64_t* r) { return fmt::format("{{{}u,{}u}},\n", r[0], r[1]); });
  cpp += "const std::uint32_t kEntryDisp[] = {\n" + cpp_array(u64s(emap.displacements)) + "0u};\n";
  cpp += "const std::uint32_t kPageDisp[] = {\n" + cpp_array(u64s(pmap.displacements)) + "0u};\n\n";
  cpp += "}  // namespace\n\n";
  cpp += "const AssetStoreData& embedded_asset_data() {\n";
  cpp += "  static const AssetStoreData data{\n";
  cpp += "      tamsket_asset_blob, static_cast<std::size_t>(tamsket_asset_blob_end - tamsket_asset_blob),\n";
  cpp += fmt::format("      kEntries, PhfTable{{{}ull, kEntryDisp, {}u, {}u}},\n", emap.seed, emap.buckets, keys.size());
  cpp += fmt::format("      kGlobalHashes, {}u,\n", global_hashes.size() / 2);
  cpp += fmt::format("      kPages, PhfTable{{{}ull, kPageDisp, {}u, {}u}},\n", pmap.seed, pmap.buckets, page_keys.size());
  cpp += "      kPageHashList};\n";
  cpp += "  return data;\n}\n\n}  // namespace tamsket\n";
  out.entries = keys.size();
  out.pages = page_keys.size();
  return out;
}

std::string blob_asm(const std::filesystem::path& blob_path) {
  return fmt::format(
      "// Generated by tamsket-pack-assets. Do not edit.\n"
      "__asm__(\n"
      "  \".section .rodata.tamsket_assets,\\\"a\\\",@progbits\\n\"\n"
      "  \".balign 16\\n\"\n"
      "  \".global tamsket_asset_blob\\n\"\n"
      "  \"tamsket_asset_blob:\\n\"\n"
      "  \".incbin \\\"{}\\\"\\n\"\n"
      "  \".global tamsket_asset_blob_end\\n\"\n"
      "  \"tamsket_asset_blob_end:\\n\"\n"
      "  \".byte 0\\n\"\n"
      "  \".previous\\n\");\n",
      blob_path.string());
}

}  // namespace tamsket::packer
