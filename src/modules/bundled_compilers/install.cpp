// The install flow: one install per toolchain at a time, every stage reported.
#include <chrono>

#include <fmt/format.h>

#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "modules/bundled_compilers/install_registry.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"

namespace tamsket {

namespace {

// Holds the key's in-progress entry; releases it with the outcome on every path.
class InstallClaim {
 public:
  // The entry must already be in the registry's active map under this key: the constructor neither
  // locks nor inserts, it only takes on the duty to release.
  InstallClaim(std::shared_ptr<InstallRegistry> registry, std::string key, std::shared_ptr<InstallRegistry::Slot> slot)
      : registry_(std::move(registry)), key_(std::move(key)), slot_(std::move(slot)) {}
  // The outcome is stored before done is set, both under the mutex, so a waiter that sees done
  // also sees the final result. Erasing the key lets the next caller start a new install, while
  // waiters keep the slot alive through their own pointers.
  ~InstallClaim() {
    {
      std::lock_guard lock(registry_->mutex);
      slot_->outcome = outcome_;
      slot_->done = true;
      registry_->active.erase(key_);
    }
    // Notified after the lock is released, so woken waiters don't block at once on the mutex.
    registry_->finished.notify_all();
  }
  InstallClaim(const InstallClaim&) = delete;
  InstallClaim& operator=(const InstallClaim&) = delete;

  // Only records the result and hands it back for the return statement; waiters are released when
  // the claim is destroyed.
  Result<void> finish(Result<void> outcome) {
    outcome_ = outcome;
    return outcome;
  }

 private:
  std::shared_ptr<InstallRegistry> registry_;
  std::string key_;
  std::shared_ptr<InstallRegistry::Slot> slot_;
  // What waiters get if the install is left without finish(), for example by an exception.
  Result<void> outcome_ = fail("install ended unexpectedly");
};

}  // namespace

Result<void> BundledCompilers::download_compiler(Language language) const {
  const std::string key(install_key(language));
  std::shared_ptr<InstallRegistry::Slot> slot;
  {
    // Lookup and insertion share one lock, so two callers can't both find the key absent and both
    // install.
    std::unique_lock lock(active_downloads_->mutex);
    auto it = active_downloads_->active.find(key);
    if (it != active_downloads_->active.end()) {
      // Another install of this toolchain runs: wait for it and report what it reported,
      // rather than claim success for an install that may still fail.
      log::info("Compiler {} already downloading", key);
      // This copy keeps the slot alive after the installing thread erases the map entry.
      auto running = it->second;
      active_downloads_->finished.wait(lock, [&] { return running->done; });
      return running->outcome;
    }
    slot = std::make_shared<InstallRegistry::Slot>();
    active_downloads_->active.emplace(key, slot);
  }
  // Made after the lock's scope has ended, because the claim's destructor takes the same mutex.
  InstallClaim claim(active_downloads_, key, slot);

  emit_progress_detailed("checking", fmt::format("Checking {} compiler installation...", key), 1, key);
  if (is_compiler_ready(language)) {
    emit_progress_detailed("complete", fmt::format("✓ {} already installed", key), 100, key);
    return claim.finish({});
  }
  emit_progress_detailed("initializing", fmt::format("→ {} compiler not found, starting download...", key), 5, key);
  auto info = get_compiler_info(language);
  if (!info) return claim.finish(std::unexpected(info.error()));
  const auto archive = archive_path(key, info->archive_format);

  emit_progress_detailed("downloading", fmt::format("Starting {} download from official sources...", key), 10, key);
  if (auto d = download_file(*info, archive); !d) return claim.finish(d);

  emit_progress_detailed("extracting", fmt::format("Extracting {} archive...", key), 60, key);
  if (auto x = extract_archive(archive, key, *info); !x) return claim.finish(x);
  emit_progress_detailed("extracting", fmt::format("Extraction complete for {}", key), 85, key);

  // Only these languages have a step between 85 and 98 percent; the others go straight to the
  // marker. PHP configuration returns nothing and can't stop the install, whereas a Python failure
  // ends it before a marker is written.
  if (language == Language::PHP) {
    emit_progress_detailed("configuring", "Configuring PHP environment...", 95, key);
    configure_php();
  } else if (language == Language::Python || language == Language::PythonML) {
    emit_progress_detailed("installing",
                           "Installing Python ML libraries (numpy, pandas, matplotlib, scikit-learn)...", 96, key);
    if (auto p = install_python_ml_libraries(language); !p) return claim.finish(p);
  }

  emit_progress_detailed("finalizing", fmt::format("Creating {} installation marker...", key), 98, key);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A negative count would wrap to a huge number in the unsigned cast below.
  if (since_epoch.count() < 0) return claim.finish(fail("System clock is set before the Unix epoch"));
  OrderedJson marker;
  marker["compiler"] = key;
  marker["timestamp"] = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  marker["version"] = "1.0";
  if (auto w = atomic_write(ready_marker(key), to_json_text(marker)); !w) return claim.finish(w);
  log::info("✓ Marker file created for {}: {}", key, ready_marker(key).string());

  emit_progress_detailed("verifying", fmt::format("Performing final verification for {}...", key), 99, key);
  // The same readiness test that allowed the early exit now decides whether success is reported.
  if (!is_compiler_ready(language)) {
    log::error("✗ Installation verification failed for {}", key);
    return claim.finish(fail("Installation verification failed - marker created but compiler not ready"));
  }
  emit_progress_detailed("complete", fmt::format("✓ {} installed and verified successfully!", key), 100, key);
  return claim.finish({});
}

}  // namespace tamsket
