#pragma once
// The store of downloaded labs: one folder per lab under "duzivev_labs_v2", each with its
// sealed index and sealed files, an in-memory cache of parsed indexes and the set of labs
// whose download is running.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "modules/duzivev_labs/lab_index.hpp"
#include "modules/duzivev_labs/package.hpp"
#include "modules/duzivev_labs/sealing.hpp"
#include "modules/duzivev_labs/serve.hpp"
#include "support/error.hpp"

namespace tamsket {
class AppHandle;
}

namespace tamsket::duzivev_labs {

inline constexpr std::string_view kLabsFolder = "duzivev_labs_v2";
inline constexpr std::string_view kLegacyLabsFolder = "duzivev_labs";
inline constexpr std::string_view kIndexFile = "index.bin";
// Bounds of the store's reads, far above what a valid package makes (its files and bytes
// are bounded by validation).
inline constexpr std::size_t kMaxIndexBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxBlobBytes = kMaxPackageBytes + kSealOverhead;

struct BusySet {
  std::mutex mutex;
  std::unordered_set<std::int64_t> ids;
};

// While it lives, its lab id counts as downloading.
class BusyGuard {
 public:
  static Result<BusyGuard> acquire(std::shared_ptr<BusySet> set, std::int64_t lab_id);
  BusyGuard(BusyGuard&& other) noexcept : set_(std::move(other.set_)), lab_id_(other.lab_id_) {}
  BusyGuard& operator=(BusyGuard&&) = delete;
  BusyGuard(const BusyGuard&) = delete;
  ~BusyGuard();

 private:
  BusyGuard(std::shared_ptr<BusySet> set, std::int64_t lab_id) : set_(std::move(set)), lab_id_(lab_id) {}
  std::shared_ptr<BusySet> set_;
  std::int64_t lab_id_;
};

class DuzivevLabs {
 public:
  // Removes leftovers of interrupted downloads and removals and the legacy folder;
  // creates nothing on disk. `ca_file` is the CA bundle lab downloads trust (empty: the
  // system store).
  explicit DuzivevLabs(std::filesystem::path data_dir, std::string ca_file = {});
  DuzivevLabs(const DuzivevLabs&) = delete;
  DuzivevLabs& operator=(const DuzivevLabs&) = delete;

  const std::filesystem::path& labs_root() const { return labs_root_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path lab_dir(std::int64_t lab_id) const;

  // Positive lab ids named by the folders of `root`, in listing order.
  static std::vector<std::int64_t> downloaded_ids(const std::filesystem::path& root);

  // The cipher, set up on first use; its failure is final for the life of the store.
  Result<const LabCipher*> cipher();
  Result<std::string> seal(std::string_view aad, std::string_view plain);
  Result<std::string> open(std::string_view aad, std::string_view blob);
  // Open for a blob read with `read_split_blob`; decrypts without another copy.
  Result<std::string> open(std::string_view aad, std::string nonce, std::string body);
  // Opens the sealed regular file at `path` of at most `max_bytes` as it reads it. The
  // outer error is the read's errno (as for read_whole), the inner one the blob's or the
  // key's fault.
  std::expected<Result<std::string>, int> open_file(std::string_view aad, const std::filesystem::path& path,
                                                    std::size_t max_bytes);

  // The lab's index, from the cache or read from disk; none when missing or unreadable.
  std::shared_ptr<const LabIndex> index(std::int64_t lab_id);
  // Installed labs by id; broken labs that are not downloading are deleted on the way.
  Result<std::vector<DuzivevLabInfo>> list();
  Result<void> remove(std::int64_t lab_id);
  // Seals the index into the staging folder and swaps it in place of any previous copy.
  Result<DuzivevLabInfo> install(const std::filesystem::path& staging, LabIndex index);

  // Validates, fetches (or reuses) and seals every file into a staging folder, then installs
  // it; "duzivev-lab-progress" goes to `app` after each stored file.
  Result<DuzivevLabInfo> download(AppHandle& app, const LabPackage& package);

  // One request of the private lab scheme: method and raw, still percent-encoded path.
  LabResponse serve(std::string_view method, std::string_view path);

  Result<BusyGuard> mark_busy(std::int64_t lab_id) { return BusyGuard::acquire(busy_, lab_id); }
  bool is_busy(std::int64_t lab_id);

 private:
  enum class IndexState { Found, Absent, Broken, Unavailable };
  struct Loaded {
    IndexState state;
    std::shared_ptr<const LabIndex> index;
  };
  Loaded load_index(std::int64_t lab_id);
  void put_index(std::int64_t lab_id, std::shared_ptr<const LabIndex> index);
  void drop_index(std::int64_t lab_id);

  struct DownloadState;
  Result<std::map<std::string, StoredFile>> download_with(AppHandle& app, const LabPackage& package,
                                                          const std::filesystem::path& staging,
                                                          std::shared_ptr<const LabIndex> previous);
  Result<std::pair<std::string, StoredFile>> fill(DownloadState& state, const PackageFile& file);

  std::filesystem::path labs_root_;
  std::filesystem::path data_dir_;
  std::string ca_file_;

  std::once_flag cipher_once_;
  std::optional<Result<LabCipher>> cipher_;

  // Guards index_cache_ and generations_. A read from disk is cached only when no install
  // or remove of that lab happened while it ran.
  std::mutex index_mutex_;
  std::unordered_map<std::int64_t, std::shared_ptr<const LabIndex>> index_cache_;
  std::unordered_map<std::int64_t, std::uint64_t> generations_;

  std::shared_ptr<BusySet> busy_ = std::make_shared<BusySet>();
};

}  // namespace tamsket::duzivev_labs
