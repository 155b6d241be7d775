#pragma once
// Self-update: ask the endpoints for the update manifest, download the package with
// progress, verify its signature against the configured key, and hand it to the installer.
// Nothing is installed that did not verify.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules/shell_plugins/resource_table.hpp"
#include "support/error.hpp"
#include "support/http.hpp"
#include "support/json.hpp"

namespace tamsket::updater {

struct UpdateInfo;

// How the program installs an update of its package kind. Without `install` the build
// cannot update itself, and a check offers nothing.
struct Installer {
  // Whether the install can run at all here (the elevation it needs is present), asked
  // before the download; the refusal tells the user what is missing and how to update by hand.
  std::function<Result<void>(const UpdateInfo& update)> ready;
  // Reads the staged, verified file as a package; one that is not the offered update is
  // refused here, before any elevation.
  std::function<Result<void>(const std::filesystem::path& package, const UpdateInfo& update)> inspect;
  // Installs the file; it is removed afterwards.
  std::function<Result<void>(const std::filesystem::path& package)> install;
};

struct UpdaterSettings {
  // Templates with {{target}}, {{arch}} and {{current_version}}; asked in turn.
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  std::string current_version;
  std::string target = "linux";
  std::string arch;
  HttpSettings http;  // https only unless a test says otherwise
  Installer installer;
  // Where packages wait for the installer (a private folder is made inside); empty: the
  // system's temporary folder.
  std::filesystem::path staging_dir;
  std::string package_name = "update.pkg";
};

// The processor name endpoints use: x86, x86_64, arm or aarch64.
std::string_view current_arch();

struct UpdateInfo {
  std::string current_version;
  std::string version;
  std::optional<std::string> date;  // the manifest's pub_date
  std::optional<std::string> body;  // its release notes
  Json raw_json;                     // the whole manifest
  std::string url;                   // of the package
  std::string signature;             // base64 of the package's signature file
};

// The manifest of one endpoint: nothing when `version` is not newer than `current`.
Result<std::optional<UpdateInfo>> read_manifest(std::string_view text, std::string_view current,
                                                std::string_view platform);

// Download progress: {"event":"Started","data":{"contentLength":N|null}},
// {"event":"Progress","data":{"chunkLength":N}}, {"event":"Finished"}.
using OnDownloadEvent = std::function<void(const OrderedJson& event)>;

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);

  // Each endpoint in turn; 204 or a version that is not newer gives nothing, and so does a
  // build that cannot install updates, without asking.
  Result<std::optional<UpdateInfo>> check() const;
  // The package bytes, verified against the configured key.
  Result<std::string> download(const UpdateInfo& update, const OnDownloadEvent& on_event) const;
  // Stages verified bytes in a private folder and runs the installer on them.
  Result<void> install(const UpdateInfo& update, std::string_view verified) const;
  // Both; a package that does not verify never reaches the installer.
  Result<void> download_and_install(const UpdateInfo& update, const OnDownloadEvent& on_event) const;
  // Whether this build can install updates at all (a packaged program of a kind it installs).
  bool can_install() const { return static_cast<bool>(settings_.installer.install); }

  const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
};

// An update offered to the page, held in the shell's resource table under its rid; a
// downloaded update keeps its verified bytes until it is installed or the rid is closed.
class PendingUpdate : public Resource {
 public:
  explicit PendingUpdate(UpdateInfo info) : info(std::move(info)) {}

  const UpdateInfo info;
  std::mutex mutex;  // one download or install of an update at a time
  std::optional<std::string> verified;
};

// Adds a found update to the table; what the page gets: {rid, currentVersion, version, date,
// body, rawJson}.
OrderedJson offer_update(ResourceTable& resources, UpdateInfo info);

// The update behind a rid; one text for an id never given, already closed, or naming another
// kind of resource, as the shell's other plug-ins say it.
Result<std::shared_ptr<PendingUpdate>> find_update(const ResourceTable& resources, ResourceTable::Rid rid);

// The plug-in's commands without the page. The update objects live in the shell's resource
// table (`offer_update`, `find_update`), so closing a rid releases its update; a call already
// running keeps its own hold until it ends. `download` keeps the verified bytes for a later
// `install`. One download or install at a time, whichever update it is for: another one
// meanwhile is refused, and a check meanwhile offers nothing. Blocking: callers run these off
// the main loop.
class UpdaterService {
 public:
  explicit UpdaterService(UpdaterSettings settings) : updater_(std::move(settings)) {}

  Result<std::optional<UpdateInfo>> check() const;
  Result<void> download(PendingUpdate& update, const OnDownloadEvent& on_event) const;
  Result<void> install(PendingUpdate& update) const;
  Result<void> download_and_install(PendingUpdate& update, const OnDownloadEvent& on_event) const;

  const Updater& updater() const { return updater_; }

 private:
  class Busy;
  Updater updater_;
  mutable std::mutex busy_mutex_;
  mutable bool busy_ = false;
};

// What the page gets from a check: {rid, currentVersion, version, date, body, rawJson}.
OrderedJson update_json(std::uint32_t rid, const UpdateInfo& info);

// The Debian installer's surroundings; the defaults are the installed program's.
struct DebInstallerSettings {
  std::string package = "tamsket";
  // Runs as root: checks the file is the program's package and installs it with apt.
  std::filesystem::path helper = "/usr/libexec/tamsket/install-update";
  // The elevation for a user who is not root.
  std::filesystem::path pkexec = "/usr/bin/pkexec";
  // Whether the program runs as root (then nothing is elevated); the system is asked when unset.
  std::optional<bool> root;
};

// Debian packages: read with dpkg-deb and checked against the offer and the running version,
// then installed through apt by the helper (under pkexec unless already root), so that an
// update whose dependencies cannot be met is refused before anything is unpacked.
Installer deb_installer(DebInstallerSettings settings = {});

// The installer of a package kind ("deb"); other kinds and unpackaged builds get one that
// cannot install, so no update is offered to them.
Installer package_installer(std::string_view bundle_type);

}  // namespace tamsket::updater
