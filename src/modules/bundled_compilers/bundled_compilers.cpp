/*
 * Prepares the toolchain folders, answers from the disk whether a language's toolchain is
 * installed and where its executable lies, and sends progress events. create() comes first,
 * because the other members rely on the folders, settings and app pointer it sets.
 * is_compiler_ready() checks the marker and then calls get_compiler_path(), which searches the
 * install folder through find_binary_recursive() and find_below().
 */
#include "modules/bundled_compilers/bundled_compilers.hpp"

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

#include "modules/bundled_compilers/install_registry.hpp"
#include "support/log.hpp"

namespace tamsket {

namespace fs = std::filesystem;

Result<BundledCompilers> BundledCompilers::create(AppHandle& app) {
  auto managed = app.state().get<ToolchainSettings>();
  if (managed) return create(app, std::move(managed));
  // Built once, on the first call that finds no managed settings, and then shared by later
  // managers; initialisation of a local static is thread-safe.
  static const auto defaults = std::make_shared<const ToolchainSettings>(ToolchainSettings::defaults());
  return create(app, defaults);
}

Result<BundledCompilers> BundledCompilers::create(AppHandle& app,
                                                  std::shared_ptr<const ToolchainSettings> settings) {
  auto data = app.app_data_dir();
  if (!data) {
    // The detailed cause goes to the log only; the caller gets the general message.
    log::error("Failed to get app data directory: {}", data.error().message);
    return fail("Failed to get app data directory");
  }
  BundledCompilers bc;
  // A borrowed pointer: the app must outlive this object, which uses it to emit events.
  bc.app_ = &app;
  bc.settings_ = std::move(settings);
  bc.downloads_dir_ = *data / "compiler-downloads";
  bc.compilers_dir_ = *data / "bundled-compilers";
  for (const auto* dir : {&bc.downloads_dir_, &bc.compilers_dir_}) {
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return fail(os_error_text(ec.value()));
    // create_directories accepts an existing non-folder silently on some paths; check.
    if (!fs::is_directory(*dir, ec)) return fail(os_error_text(ENOTDIR));
  }
  bc.active_downloads_ = InstallRegistry::instance();
  return bc;
}

Result<CompilerInfo> BundledCompilers::get_compiler_info(Language language) const {
  return lookup_compiler_info(settings_->catalogue, settings_->platform, language);
}

namespace {

// Folders already searched, by device and inode, with the largest depth they were searched
// with. Folder links are still entered (toolchains ship them), but a folder reached again
// through a link loop ("self -> .") or a second link is searched again only when more levels
// are left than last time: each folder is listed at most `depth` times instead of once per
// path leading to it, which grows exponentially with the number of looping links.
using Visited = std::map<std::pair<dev_t, ino_t>, std::uint8_t>;

// Looks at the folder's own entries first, then descends with one level less. Unreadable or
// missing folders count as holding no match, so the search goes on elsewhere.
std::optional<fs::path> find_below(const fs::path& folder, std::string_view name, std::uint8_t depth,
                                   Visited& visited) {
  if (depth == 0) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) return std::nullopt;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    auto [seen, fresh] = visited.try_emplace({st.st_dev, st.st_ino}, depth);
    if (!fresh) {
      // A folder first searched with 8 levels left and reached again through "self -> ." has 7
      // left, and 8 >= 7 ends it here. Reached later with 9 left, it is searched again and 9 is
      // recorded.
      if (seen->second >= depth) return std::nullopt;
      seen->second = depth;
    }
  }
  {
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const auto& path = it->path();
      if (path.filename() != name) continue;
      std::error_code e1, e2;
      const bool link = fs::is_symlink(fs::symlink_status(path, e1));
      const bool regular = fs::is_regular_file(fs::status(path, e2));
      // A link is accepted even when its target is missing, which is why is_compiler_ready()
      // checks the result again. A folder with the wanted name is passed over here but entered in
      // the second pass.
      if (regular || link) return path;
    }
  }
  // A directory iterator can be walked only once, so the second pass opens a new one.
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e;
    // status() follows links, so a link to a folder is entered as well.
    if (!fs::is_directory(fs::status(it->path(), e))) continue;
    if (auto found = find_below(it->path(), name, static_cast<std::uint8_t>(depth - 1), visited)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> BundledCompilers::find_binary_recursive(const fs::path& folder, std::string_view name,
                                                                std::uint8_t depth) {
  Visited visited;
  return find_below(folder, name, depth, visited);
}

std::optional<fs::path> BundledCompilers::get_compiler_path(Language language) const {
  const auto dir = compilers_dir_ / install_key(language);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  // The install folder itself uses level 10. For an executable at bin/java below it, bin is read
  // with 9 left.
  return find_binary_recursive(dir, executable_name(language), 10);
}

std::optional<fs::path> BundledCompilers::get_javac_path() const {
  const auto dir = compilers_dir_ / "java";
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return find_binary_recursive(dir, "javac", 10);
}

// The marker is tested first, so a folder without one is reported as not ready without being
// searched, even if the executable is there.
bool BundledCompilers::is_compiler_ready(Language language) const {
  const auto key = install_key(language);
  struct stat st;
  if (::stat(ready_marker(key).c_str(), &st) != 0) {
    log::debug("Marker file not found for {}", key);
    return false;
  }
  auto path = get_compiler_path(language);
  if (!path) {
    log::warn("Marker file exists but compiler path not found for {}", key);
    return false;
  }
  // stat() follows links, so a link whose target is gone fails here.
  if (::stat(path->c_str(), &st) != 0) {
    log::warn("Marker file exists but binary not found for {}", key);
    return false;
  }
  log::debug("✓ {} compiler ready", key);
  return true;
}

void BundledCompilers::emit_progress_detailed(std::string_view stage, std::string_view message,
                                              std::uint64_t progress, std::string_view current_compiler) const {
  const CompilerDownloadProgress p{std::string(stage), std::string(message), clamp_progress(progress),
                                   std::string(current_compiler)};
  const std::string payload = to_json_text(p.to_json());
  // The try block sits inside the loop, so a failure on one event name does not keep the other
  // from being sent.
  for (auto event : {kProgressEvent, kProgressEventAlt}) {
    try {
      app_->emit_json(event, payload);
    } catch (const std::exception& e) {
      log::error("✗ Failed to emit {} event: {}", event, e.what());
    }
  }
}

void BundledCompilers::emit_progress(std::string_view message) const {
  try {
    // The payload is a JSON string, not the object emit_progress_detailed() sends, so listeners on
    // this event receive both shapes.
    app_->emit_json(kProgressEventAlt, to_json_text(Json(std::string(message))));
  } catch (const std::exception& e) {
    log::error("✗ Failed to emit {} event: {}", kProgressEventAlt, e.what());
  }
}

}  // namespace tamsket
