#pragma once
// The toolchain manager. It keeps no knowledge of its own: every question reads the disk
// again, so make a fresh one per command, run or back-end step and drop it afterwards.
//
// Layout under the app data folder ({key} is the install key, see `install_key`):
//   compiler-downloads/{key}.{tar.gz|tar.xz|zip}   downloaded archive (kept)
//   bundled-compilers/{key}/                        unpacked toolchain
//   bundled-compilers/{key}.tmp/                    extraction in progress
//   bundled-compilers/.{key}-ready                  ready marker
//
// For the language back-ends and run commands:
//   auto bc = BundledCompilers::create(app);                 // or fail "Failed to get app data directory: ..."
//   if (!bc->is_compiler_ready(lang)) bc->download_compiler(lang);
//   auto exe = bc->get_compiler_path(lang);                  // clang, clang++, java, node, php, python3
//   auto javac = bc->get_javac_path();
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "modules/bundled_compilers/catalogue.hpp"
#include "modules/bundled_compilers/progress.hpp"
#include "modules/bundled_compilers/settings.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket {

struct InstallRegistry;

class BundledCompilers {
 public:
  // Resolves the data folder and creates "compiler-downloads" and "bundled-compilers".
  // Settings come from the app's managed `ToolchainSettings` when one is managed (tests),
  // else `ToolchainSettings::defaults()`.
  static Result<BundledCompilers> create(AppHandle& app);
  static Result<BundledCompilers> create(AppHandle& app, std::shared_ptr<const ToolchainSettings> settings);

  const std::filesystem::path& downloads_dir() const { return downloads_dir_; }
  const std::filesystem::path& compilers_dir() const { return compilers_dir_; }
  const ToolchainSettings& settings() const { return *settings_; }

  // The catalogue row for this platform, or "Unsupported platform/language combination: ...".
  Result<CompilerInfo> get_compiler_info(Language language) const;

  // The language's executable inside its install folder (searched 10 levels deep), or none.
  std::optional<std::filesystem::path> get_compiler_path(Language language) const;
  // "javac" inside the "java" install, or none.
  std::optional<std::filesystem::path> get_javac_path() const;
  // Marker present, executable found and resolving to something.
  bool is_compiler_ready(Language language) const;

  // First entry named `name` (a regular file, or a symlink of any kind) below `folder`;
  // files of a folder before its subfolders; depth 1 is `folder` alone.
  static std::optional<std::filesystem::path> find_binary_recursive(const std::filesystem::path& folder,
                                                                    std::string_view name, std::uint8_t depth);

  std::filesystem::path ready_marker(std::string_view key) const { return compilers_dir_ / fmt_marker(key); }

  // compiler-downloads/{key}.{extension}
  std::filesystem::path archive_path(std::string_view key, ArchiveFormat format) const;

  // Fetches the row's archive to `archive`, resuming a partial file with a Range request,
  // with progress events; succeeds only with a file whose SHA-256 is the row's digest.
  Result<void> download_file(const CompilerInfo& info, const std::filesystem::path& archive) const;

  // Unpacks into bundled-compilers/{key}.tmp, checks for the row's executable, then replaces
  // bundled-compilers/{key}. Entries that would land outside the folder are skipped.
  Result<void> extract_archive(const std::filesystem::path& archive, std::string_view key,
                               const CompilerInfo& info) const;
  // A readable ZIP with at least one entry.
  static Result<void> validate_zip_archive(const std::filesystem::path& archive);

  // Installs the language's toolchain on demand: readiness check, download, extraction,
  // post-install step, ready marker, final check, with progress events throughout. One
  // install per install key runs in the process at a time; a caller arriving while one runs
  // waits for it and gets its outcome.
  Result<void> download_compiler(Language language) const;

  // Writes php.ini into the first writable of php/, php/etc/, php/lib/. Never fails.
  void configure_php() const;
  // pip bootstrap (digest-checked before it runs), pip upgrade, the packages, the import check.
  Result<void> install_python_ml_libraries(Language language) const;
  // A path file's text with the site import enabled (LF line ends, no final LF).
  static std::string enable_site_import(std::string_view text);
  static const std::string_view kPhpIni;

  // A progress object on both event names (underscore name first); never fails.
  void emit_progress_detailed(std::string_view stage, std::string_view message, std::uint64_t progress,
                              std::string_view current_compiler) const;
  // A bare text line on "compiler-download-progress" only; never fails.
  void emit_progress(std::string_view message) const;

 private:
  BundledCompilers() = default;
  static std::string fmt_marker(std::string_view key) { return "." + std::string(key) + "-ready"; }

  AppHandle* app_ = nullptr;
  std::shared_ptr<const ToolchainSettings> settings_;
  std::filesystem::path downloads_dir_;
  std::filesystem::path compilers_dir_;
  std::shared_ptr<InstallRegistry> active_downloads_;
};

}  // namespace tamsket
