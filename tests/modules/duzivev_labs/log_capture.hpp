/*
 * Swaps in a log sink for the lifetime of one object and keeps the text of Warn messages, which
 * warnings() copies out under the mutex the sink also takes.
 */
#pragma once
// Collects warn-level diagnostics while a test runs.
#include <mutex>
#include <string>
#include <vector>

#include "support/log.hpp"

namespace tamsket::testing {

class LogCapture {
 public:
  LogCapture() {
    log::set_sink([this](log::Level level, std::string_view message) {
      if (level != log::Level::Warn) return;
      std::lock_guard lock(mutex_);
      warnings_.emplace_back(message);
    });
  }
  // The sink holds a pointer to this object, so it has to go before the members do. An empty sink
  // is set, not the previous one, so captures do not nest.
  ~LogCapture() { log::set_sink({}); }
  std::vector<std::string> warnings() {
    std::lock_guard lock(mutex_);
    return warnings_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> warnings_;
};

}  // namespace tamsket::testing
