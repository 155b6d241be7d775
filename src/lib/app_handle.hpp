#pragma once
// What core code knows of the running application: its folders, its events, its managed
// state and its runtime. The shell implements it for the real program; tools/harness has
// a headless one for tests.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "lib/app_identifier.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/runtime.hpp"

namespace tamsket {

// Service objects looked up by type; safe from any thread.
class ManagedState {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    entries_[std::type_index(typeid(T))] = std::move(value);
  }
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::type_index(typeid(T)));
    if (it == entries_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }
  // Drops every service object (outside the lock, so their destructors may look things
  // up). An AppHandle calls this first when it goes away, while its runtime and event sink
  // still work: services stop their threads and children in their destructors.
  void clear() {
    std::unordered_map<std::type_index, std::shared_ptr<void>> entries;
    {
      std::lock_guard lock(mutex_);
      entries.swap(entries_);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // The per-user folders joined with the application identifier.
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  virtual Result<std::filesystem::path> app_config_dir() const = 0;

  // Sends an event to every window. Callable from any thread; events keep their order.
  virtual void emit_json(std::string_view event, std::string payload_json) = 0;
  void emit(std::string_view event, const Json& payload) { emit_json(event, to_json_text(payload)); }
  void emit(std::string_view event, const OrderedJson& payload) { emit_json(event, to_json_text(payload)); }

  ManagedState& state() { return state_; }
  virtual Runtime& runtime() = 0;

 private:
  ManagedState state_;
};

// XDG resolution: `XDG_*_HOME` when absolute, else the fallback under HOME; joined with the id.
Result<std::filesystem::path> resolve_user_dir(const char* xdg_var, std::string_view home_fallback,
                                               std::string_view app_id);
Result<std::filesystem::path> default_app_data_dir();
Result<std::filesystem::path> default_app_config_dir();

}  // namespace tamsket
