/*
 * Keeps the installed labs on disk, one folder per lab id with sealed blobs and a sealed index,
 * and caches the decrypted indexes in memory. Reads go through load_index, which tells a damaged
 * lab from one that merely cannot be read now, because list deletes the damaged ones. install and
 * remove switch whole folders by rename and update the cache; a generation counter per lab, raised
 * with each cache update, keeps a slow reader from caching an index that has since been replaced.
 * The key is set up once, on first need, and shared by all sealing and opening.
 */
#include "modules/duzivev_labs/store.hpp"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "modules/duzivev_labs/file_io.hpp"
#include "modules/duzivev_labs/package.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::duzivev_labs {
namespace fs = std::filesystem;

namespace {

void remove_tree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);  // best effort: leftovers go at the next start
}

// lstat: 0 when the entry exists, else its errno.
int entry_errno(const fs::path& path) {
  // lstat does not follow links, so a dangling symlink under a lab's name still counts as an
  // existing entry.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

}  // namespace

Result<BusyGuard> BusyGuard::acquire(std::shared_ptr<BusySet> set, std::int64_t lab_id) {
  {
    std::lock_guard lock(set->mutex);
    // The insert both tests and claims the id under one lock, so of two simultaneous callers just
    // one gets a guard.
    if (!set->ids.insert(lab_id).second) return fail("This lab is already downloading");
  }
  return BusyGuard(std::move(set), lab_id);
}

BusyGuard::~BusyGuard() {
  // An empty set_ means this guard holds no claim, as after its pointer was moved to another
  // guard.
  if (!set_) return;
  std::lock_guard lock(set_->mutex);
  set_->ids.erase(lab_id_);
}

// Clears what an interrupted install or removal left behind. labs_root_ is built from the
// parameter that data_dir_ then moves from, so it must be declared before data_dir_ in the class.
DuzivevLabs::DuzivevLabs(fs::path data_dir, std::string ca_file)
    : labs_root_(data_dir / kLabsFolder), data_dir_(std::move(data_dir)), ca_file_(std::move(ca_file)) {
  std::error_code ec;
  // Collected first and deleted afterwards, so the folder does not change under the iterator.
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(labs_root_, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.find(".staging-") != std::string::npos || name.find(".old-") != std::string::npos)
      leftovers.push_back(it->path());
  }
  for (const auto& p : leftovers) remove_tree(p);
  const auto legacy = data_dir_ / kLegacyLabsFolder;
  // symlink_status looks at the entry itself, so a symlink under the legacy name is left alone.
  if (fs::is_directory(fs::symlink_status(legacy, ec))) remove_tree(legacy);
}

fs::path DuzivevLabs::lab_dir(std::int64_t lab_id) const { return labs_root_ / std::to_string(lab_id); }

// Lists the folders whose names parse as positive ids, in no particular order. A name such as
// "7.old-..." fails the digit check, and "7" beside "007" yields 7 twice. A folder that cannot be
// read ends the walk early without an error.
std::vector<std::int64_t> DuzivevLabs::downloaded_ids(const fs::path& root) {
  std::vector<std::int64_t> ids;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (!fs::is_directory(it->path(), sec)) continue;
    const auto name = it->path().filename().string();
    if (!is_valid_utf8(name)) continue;
    auto id = parse_lab_id(name);
    if (id && *id > 0) ids.push_back(*id);
  }
  return ids;
}

Result<const LabCipher*> DuzivevLabs::cipher() {
  // The outcome of the first call is kept, failure included, so later calls return the same error
  // until the store is built anew. Whether labs exist is looked up at that moment too.
  std::call_once(cipher_once_, [this] { cipher_ = set_up_cipher(data_dir_, !downloaded_ids(labs_root_).empty()); });
  if (!*cipher_) return fail((*cipher_).error().message);
  return &**cipher_;
}

Result<std::string> DuzivevLabs::seal(std::string_view aad, std::string_view plain) {
  auto c = cipher();
  if (!c) return std::unexpected(c.error());
  return (*c)->seal(aad, plain);
}

Result<std::string> DuzivevLabs::open(std::string_view aad, std::string_view blob) {
  // Checked before the key is needed, so a short blob is reported as truncated even when the key
  // cannot be loaded.
  if (blob.size() < kSealOverhead) return fail("Lab file is truncated");
  auto c = cipher();
  if (!c) return std::unexpected(c.error());
  return (*c)->open(aad, blob);
}

Result<std::string> DuzivevLabs::open(std::string_view aad, std::string nonce, std::string body) {
  if (nonce.size() + body.size() < kSealOverhead) return fail("Lab file is truncated");
  auto c = cipher();
  if (!c) return std::unexpected(c.error());
  // `body` is decrypted in its own buffer and then returned, which avoids a second buffer for the
  // plaintext.
  if (auto opened = (*c)->open_in_place(aad, nonce, body); !opened) return std::unexpected(opened.error());
  return body;
}

std::expected<Result<std::string>, int> DuzivevLabs::open_file(std::string_view aad, const std::filesystem::path& path,
                                                               std::size_t max_bytes) {
  auto file = open_blob_file(path, max_bytes);
  if (!file) return std::unexpected(file.error());
  auto c = cipher();
  // A key failure goes into the inner result, because the outer error carries nothing but an
  // errno.
  if (!c) return Result<std::string>(std::unexpected(c.error()));
  return (*c)->open_file(aad, file->fd(), file->size(), max_bytes);
}

DuzivevLabs::Loaded DuzivevLabs::load_index(std::int64_t lab_id) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(index_mutex_);
    if (auto it = index_cache_.find(lab_id); it != index_cache_.end()) return {IndexState::Found, it->second};
    // Noted before the disk is read, and the lock is released during the read; the comparison at
    // the end shows whether an install or removal came between.
    generation = generations_[lab_id];
  }
  const auto dir = lab_dir(lab_id);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    if (is_gone(errno)) return {IndexState::Absent, nullptr};
    log::warn("[offline labs] lab {}: {}", lab_id, fmt::format("Lab index unreadable: {}", last_os_error().message));
    return {IndexState::Unavailable, nullptr};
  }
  if (!S_ISDIR(st.st_mode)) return {IndexState::Absent, nullptr};

  auto broken = [lab_id](IndexState state, const std::string& reason) {
    log::warn("[offline labs] lab {}: {}", lab_id, reason);
    return Loaded{state, nullptr};
  };
  // Bounded and never blocking: the listing runs on the thread that serves the window, so a
  // FIFO or a device where the index belongs is refused at once rather than read.
  auto sealed = read_whole(dir / kIndexFile, kMaxIndexBytes);
  if (!sealed) {
    // Only an index that is certainly not there (or can never be read whole) marks the lab
    // broken; a failed read (I/O error, no file handles left) must not get an installed
    // lab deleted.
    const int err = sealed.error();
    const bool missing = is_gone(err) || err == EISDIR || err == EFBIG;
    return broken(missing ? IndexState::Broken : IndexState::Unavailable,
                  fmt::format("Lab index unreadable: {}", read_failure_text(err, kMaxIndexBytes)));
  }
  // A blob under 28 bytes is broken whatever the key. For a longer one the key is tested first:
  // otherwise its failure would surface from open() as Broken, and list would delete an intact
  // lab.
  if (sealed->size() >= kSealOverhead) {
    if (auto c = cipher(); !c) return broken(IndexState::Unavailable, c.error().message);
  }
  auto plain = open(index_aad(lab_id), *sealed);
  if (!plain) return broken(IndexState::Broken, plain.error().message);
  auto parsed = read_index_json(*plain);
  if (!parsed) return broken(IndexState::Broken, fmt::format("Lab index malformed: {}", parsed.error().message));
  if (parsed->lab_id != lab_id) return broken(IndexState::Broken, "Lab index belongs to another lab");

  auto index = std::make_shared<const LabIndex>(std::move(*parsed));
  std::lock_guard lock(index_mutex_);
  auto& gen = generations_[lab_id];
  // For example, a reader that noted 3 finds 4 after a removal, so it does not store what it read.
  if (gen == generation) {
    index_cache_[lab_id] = index;
    return {IndexState::Found, index};
  }
  // An install or remove ran meanwhile: never put back what it replaced.
  if (auto it = index_cache_.find(lab_id); it != index_cache_.end()) return {IndexState::Found, it->second};
  // Nothing newer is cached, so the caller gets this read's index, but it stays out of the cache.
  return {IndexState::Found, index};
}

std::shared_ptr<const LabIndex> DuzivevLabs::index(std::int64_t lab_id) { return load_index(lab_id).index; }

void DuzivevLabs::put_index(std::int64_t lab_id, std::shared_ptr<const LabIndex> index) {
  std::lock_guard lock(index_mutex_);
  // Raised under the same lock as the cache change, so a reader sees both or neither.
  ++generations_[lab_id];
  index_cache_[lab_id] = std::move(index);
}

void DuzivevLabs::drop_index(std::int64_t lab_id) {
  std::lock_guard lock(index_mutex_);
  // Raised even when nothing is cached, since a load may be under way.
  ++generations_[lab_id];
  index_cache_.erase(lab_id);
}

bool DuzivevLabs::is_busy(std::int64_t lab_id) {
  std::lock_guard lock(busy_->mutex);
  return busy_->ids.contains(lab_id);
}

Result<std::vector<DuzivevLabInfo>> DuzivevLabs::list() {
  auto ids = downloaded_ids(labs_root_);
  // Returning here keeps a listing without labs from creating a key file.
  if (ids.empty()) return std::vector<DuzivevLabInfo>{};
  // A key failure fails the whole listing; otherwise each uncached lab would drop out silently as
  // Unavailable.
  if (auto c = cipher(); !c) return std::unexpected(c.error());
  std::vector<DuzivevLabInfo> out;
  std::unordered_set<std::int64_t> seen;
  for (auto id : ids) {
    // "7" and "007" name the same lab.
    if (!seen.insert(id).second) continue;
    auto loaded = load_index(id);
    switch (loaded.state) {
      case IndexState::Found:
        out.push_back(DuzivevLabInfo::from(*loaded.index));
        break;
      case IndexState::Broken:
        // A lab being downloaded is left alone. A failed removal is ignored, and the lab is tried
        // again at the next listing.
        if (!is_busy(id)) (void)remove(id);
        break;
      case IndexState::Absent:
      case IndexState::Unavailable:
        break;
    }
  }
  // Directory order is unspecified, so the sort gives the interface a stable list.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.lab_id < b.lab_id; });
  return out;
}

Result<void> DuzivevLabs::remove(std::int64_t lab_id) {
  if (is_busy(lab_id)) return fail("This lab is downloading");
  // Dropped before the folder moves, so new requests no longer find the lab in the cache. If the
  // move then fails, the index is simply read from disk again.
  drop_index(lab_id);
  const auto dir = lab_dir(lab_id);
  if (int err = entry_errno(dir); err != 0) {
    // A lab that is already gone counts as removed.
    if (is_gone(err)) return {};
    return fail(fmt::format("Could not remove the lab: {}", os_error_text(err)));
  }
  auto uuid = fresh_uuid();
  if (!uuid) return fail(fmt::format("Could not remove the lab: {}", uuid.error().message));
  // Renaming takes the lab away in one step, while deleting a tree takes many. If deletion is cut
  // short, the ".old-" name lets the next start finish it.
  const auto old = labs_root_ / fmt::format("{}.old-{}", lab_id, *uuid);
  if (::rename(dir.c_str(), old.c_str()) != 0)
    return fail(fmt::format("Could not remove the lab: {}", last_os_error().message));
  // A read that began before the move must not leave its index in the cache.
  drop_index(lab_id);
  remove_tree(old);
  return {};
}

Result<DuzivevLabInfo> DuzivevLabs::install(const fs::path& staging, LabIndex index) {
  const auto lab_id = index.lab_id;
  const auto json = write_index_json(index);
  // The index is sealed and written inside staging, so the folder is complete before it takes the
  // lab's place.
  auto sealed = seal(index_aad(lab_id), json);
  if (!sealed) return std::unexpected(sealed.error());
  if (auto w = atomic_write(staging / kIndexFile, *sealed); !w)
    return fail(fmt::format("Could not write the lab index: {}", w.error().message));

  const auto dir = lab_dir(lab_id);
  auto uuid = fresh_uuid();
  if (!uuid) return fail(fmt::format("Could not install the lab: {}", uuid.error().message));
  const auto old = labs_root_ / fmt::format("{}.old-{}", lab_id, *uuid);

  if (entry_errno(dir) == 0) {
    // Exchange both folders in one step, so the lab is never missing while it is served.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) {
      // After the exchange, `staging` names the previous copy. If it cannot be renamed, it is
      // deleted where it stands; the new copy is already in place either way.
      if (::rename(staging.c_str(), old.c_str()) == 0)
        remove_tree(old);
      else
        remove_tree(staging);
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      // File systems without the exchange: move aside, move in, move back on failure.
      if (::rename(dir.c_str(), old.c_str()) != 0)
        return fail(fmt::format("Could not replace the previous copy: {}", last_os_error().message));
      if (::rename(staging.c_str(), dir.c_str()) != 0) {
        // Saved before the move back, which may overwrite errno.
        auto err = last_os_error();
        (void)::rename(old.c_str(), dir.c_str());
        return fail(fmt::format("Could not install the lab: {}", err.message));
      }
      remove_tree(old);
    } else {
      // The exchange failed as a whole here, so the previous copy is still in place and staging is
      // left untouched.
      return fail(fmt::format("Could not install the lab: {}", last_os_error().message));
    }
  } else if (::rename(staging.c_str(), dir.c_str()) != 0) {
    return fail(fmt::format("Could not install the lab: {}", last_os_error().message));
  }

  // Built before the next line moves `index` away.
  auto info = DuzivevLabInfo::from(index);
  // Published after the folder switch, so a failed install leaves the cached index of the previous
  // copy in use.
  put_index(lab_id, std::make_shared<const LabIndex>(std::move(index)));
  return info;
}

}  // namespace tamsket::duzivev_labs
