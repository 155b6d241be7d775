#pragma once
// The one in-progress map of the process, shared by every BundledCompilers: which install
// keys have an install running, and the outcome a waiting caller should see.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/error.hpp"

namespace tamsket {

struct InstallRegistry {
  struct Slot {
    bool done = false;
    Result<void> outcome;
  };

  static std::shared_ptr<InstallRegistry> instance() {
    static const auto registry = std::make_shared<InstallRegistry>();
    return registry;
  }

  std::mutex mutex;
  std::condition_variable finished;
  std::map<std::string, std::shared_ptr<Slot>, std::less<>> active;
};

}  // namespace tamsket
