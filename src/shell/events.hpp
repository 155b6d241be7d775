#pragma once
// Events to pages: one FIFO from any thread to the main loop, and the listeners that pages
// registered. GTK-free: delivery goes through the `Deliver` function the shell supplies.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tamsket::shell {

// Which web views an emit or a listener is for; Any means every one.
struct EventTarget {
  enum class Kind { Any, AnyLabel } kind = Kind::Any;
  std::string label;
};

class EventHub {
 public:
  // `deliver(webview_label, script)` runs on the main loop; `schedule(fn)` queues fn there.
  using Deliver = std::function<void(const std::string& webview_label, const std::string& script)>;
  using Schedule = std::function<void(std::function<void()>)>;
  EventHub(Deliver deliver, Schedule schedule) : deliver_(std::move(deliver)), schedule_(std::move(schedule)) {}

  // Any thread. Events reach listeners in the order they were emitted.
  void emit(std::string event, std::string payload_json, std::optional<EventTarget> to = std::nullopt);

  // Main loop. Returns the listener's event id.
  std::uint64_t listen(std::string event, EventTarget target, std::string webview_label, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t event_id);
  // A page committed a new load: its callbacks are gone, so are its listeners.
  void clear_webview(const std::string& webview_label);
  std::size_t listener_count() const;

  // The page-side call that hands one event to a callback.
  static std::string callback_script(std::uint64_t handler, const std::string& event, std::uint64_t event_id,
                                     const std::string& payload_json);

 private:
  struct Pending {
    std::string event, payload;
    std::optional<EventTarget> to;
  };
  struct Listener {
    std::uint64_t id, handler;
    std::string event, webview;
    EventTarget target;
  };
  void drain();

  Deliver deliver_;
  Schedule schedule_;
  mutable std::mutex mutex_;
  std::deque<Pending> queue_;
  bool scheduled_ = false;
  std::vector<Listener> listeners_;  // main loop only
  std::uint64_t next_id_ = 1;
};

}  // namespace tamsket::shell
