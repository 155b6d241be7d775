#pragma once
// A headless app whose events are kept for tests to wait on and read.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "harness/headless_app.hpp"
#include "support/json.hpp"

namespace tamsket::testing {

struct LoggedEvent {
  std::string name;
  Json payload;
  std::chrono::steady_clock::time_point at;
};

class EventLog {
 public:
  explicit EventLog(std::optional<std::filesystem::path> data_dir = std::nullopt)
      : app_(std::make_unique<HeadlessApp>(data_dir, std::nullopt,
                                           [this](std::string_view name, std::string_view payload) {
                                             auto parsed = parse_json(payload);
                                             {
                                               std::lock_guard lock(mutex_);
                                               events_.push_back({std::string(name),
                                                                  parsed ? *parsed : Json(std::string(payload)),
                                                                  std::chrono::steady_clock::now()});
                                             }
                                             cv_.notify_all();
                                           })) {}

  HeadlessApp& app() { return *app_; }

  std::vector<LoggedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Events named `name` whose "session_id" is `id`.
  std::vector<Json> payloads(const std::string& name, const std::string& id) const {
    return payloads(events(), name, id);
  }
  static std::vector<Json> payloads(const std::vector<LoggedEvent>& events, const std::string& name,
                                    const std::string& id) {
    std::vector<Json> out;
    for (const auto& e : events)
      if (e.name == name && e.payload.value("session_id", "") == id) out.push_back(e.payload);
    return out;
  }
  // `pred` sees the events so far; it must not call back into the log.
  bool wait_for(const std::function<bool(const std::vector<LoggedEvent>&)>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return pred(events_); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<LoggedEvent> events_;
  std::unique_ptr<HeadlessApp> app_;  // last: goes first, before the log it writes to
};

}  // namespace tamsket::testing
