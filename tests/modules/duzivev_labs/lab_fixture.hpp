/*
 * Lets tests start from an installed lab without any network. put_lab seals each LabFile into a
 * blob, records it in a LabIndex and passes folder and index to the store. The first failing step
 * ends it with that step's error.
 */
#pragma once
// Installs a lab the way a download does: sealed files in a staging folder, then install.
#include <map>
#include <string>

#include <fmt/format.h>

#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace tamsket::testing {

struct LabFile {
  std::string content;
  std::optional<std::string> content_type = std::nullopt;
  std::optional<std::string> content_encoding = std::nullopt;
};

inline Result<duzivev_labs::DuzivevLabInfo> put_lab(duzivev_labs::DuzivevLabs& store, std::int64_t id,
                                                     const std::map<std::string, LabFile>& files,
                                                     const std::string& entry = "index.html",
                                                     const std::string& name = "") {
  using namespace duzivev_labs;
  if (auto made = create_dirs(store.labs_root()); !made) return std::unexpected(made.error());
  // The random suffix keeps repeated installs of one lab from sharing a staging folder.
  const auto staging = store.labs_root() / fmt::format("{}.staging-{}", id, uuid_v4());
  if (auto made = create_dirs(staging); !made) return std::unexpected(made.error());
  LabIndex index{id, name.empty() ? fmt::format("Lab {}", id) : name, entry, "u", "d", {}};
  for (const auto& [path, f] : files) {
    // Sealing takes the lab id and path along with the content, so a blob belongs to one place.
    auto blob = store.seal(file_aad(id, path), f.content);
    if (!blob) return std::unexpected(blob.error());
    if (auto w = atomic_write(staging / blob_name(path), *blob); !w) return std::unexpected(w.error());
    // Size and digest describe the plain content, not the longer sealed blob.
    index.files[path] = StoredFile{blob_name(path), f.content.size(), md5_hex(f.content), f.content_type,
                                   f.content_encoding};
  }
  return store.install(staging, std::move(index));
}

}  // namespace tamsket::testing
