/*
 * Gives toolchain tests a ready environment and a record of what the interface would be told. The
 * app's event callback parses each payload and appends it to a list under a mutex, so events may
 * arrive from worker threads while a test reads. Tests make managers with bc(), adjust the
 * settings that the app's state was given, and compare events as short strings.
 */
#pragma once
// A toolchain manager on a fresh data folder, with every event it sends recorded.
#include <mutex>
#include <string>
#include <vector>

#include "harness/headless_app.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/json.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::testing {

// One event as it was received, with its payload already parsed.
struct SentEvent {
  std::string name;
  Json payload;
  // "stage|progress|message" for objects, the text for bare lines.
  std::string brief() const {
    if (payload.is_string()) return payload.get<std::string>();
    // A progress report gives, for example, "downloading|55|Downloading x". A missing field shows
    // as empty text or -1, so an incomplete report stands out in a comparison.
    return payload.value("stage", "") + "|" + std::to_string(payload.value("progress", -1)) + "|" +
           payload.value("message", "");
  }
};

// The callback holds a pointer to this object, so the fixture has to stay where it was built; the
// mutex member rules out copying and moving.
class ToolchainFixture {
 public:
  explicit ToolchainFixture(ToolchainSettings settings = ToolchainSettings::defaults())
      : app_(dir_ / "data", dir_ / "config",
             [this](std::string_view name, std::string_view payload) {
               std::lock_guard lock(mutex_);
               // Text that isn't valid JSON is kept with an empty Json value, so the event still
               // counts.
               events_.push_back({std::string(name), parse_json(payload).value_or(Json())});
             }),
        settings_(std::make_shared<ToolchainSettings>(std::move(settings))) {
    app_.state().manage<ToolchainSettings>(settings_);
  }

  // Makes a new manager on the same app and folders with each call. It relies on create
  // succeeding, as there is no error check.
  BundledCompilers bc() { return *BundledCompilers::create(app_); }
  HeadlessApp& app() { return app_; }
  ToolchainSettings& settings() { return *settings_; }
  const TempDir& dir() const { return dir_; }
  std::filesystem::path data() const { return dir_ / "data"; }

  // Returns a copy made under the lock, so the caller can go through it while further events come
  // in.
  std::vector<SentEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Events of one name, as briefs.
  std::vector<std::string> briefs(std::string_view name = "compiler_download_progress") const {
    std::vector<std::string> out;
    for (const auto& e : events())
      if (e.name == name) out.push_back(e.brief());
    return out;
  }
  void clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  // The order of the members matters. The app takes its paths from the folder, and its callback
  // uses the mutex and the list, so these are built before the app and destroyed after it.
  TempDir dir_;
  mutable std::mutex mutex_;
  std::vector<SentEvent> events_;
  HeadlessApp app_;
  std::shared_ptr<ToolchainSettings> settings_;
};

}  // namespace tamsket::testing
