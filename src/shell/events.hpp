#pragma once
// Events to pages: one FIFO from any thread to the main loop, and the listeners that pages
// registered. GTK-free: delivery goes through the `Deliver` function the shell supplies.
//
// Pages are fed at their own pace. Everything queued while a delivery is with the page goes
// out together as one script per web view once the page has run the previous one, so a page
// that falls behind gets fewer, larger scripts instead of a growing backlog of calls. When
// the queue holds `max_queued_bytes` of payloads, an emitter on any thread but the loop's
// waits for the page: a program that floods its output is slowed, never the window.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tamsket::shell {

// Which web views an emit or a listener is for; Any means every one.
struct EventTarget {
  enum class Kind { Any, AnyLabel } kind = Kind::Any;
  std::string label;
};

class EventHub {
 public:
  // `deliver(webview_label, script, done)` runs on the main loop; `done()` must be called once
  // (from any thread) when the page has run the script or can no longer run it. `script` is the
  // hub's buffer for that web view, good only during the call: deliver may append to it in place
  // and must take what it needs before it returns.
  using Deliver =
      std::function<void(const std::string& webview_label, std::string& script, std::function<void()> done)>;
  // `schedule(fn)` queues fn on the main loop.
  using Schedule = std::function<void(std::function<void()>)>;

  static constexpr std::size_t kMaxQueuedBytes = 1 << 20;
  // How long an emitter waits for a page that takes nothing before it queues anyway: a hung
  // or closing page must not stop the program's threads for good.
  static constexpr std::chrono::milliseconds kMaxWait{5000};

  // The loop thread is the one that makes the hub.
  EventHub(Deliver deliver, Schedule schedule, std::size_t max_queued_bytes = kMaxQueuedBytes);

  // Any thread. Events reach listeners in the order they were emitted.
  void emit(std::string event, std::string payload_json, std::optional<EventTarget> to = std::nullopt);
  // The loop has ended: emitters stop waiting and later events are dropped.
  void close();

  // Main loop. Returns the listener's event id.
  std::uint64_t listen(std::string event, EventTarget target, std::string webview_label, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t event_id);
  // A page committed a new load: its callbacks are gone, so are its listeners, and what was
  // delivered to the old page will never be reported done.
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
  void delivered(std::uint64_t delivery);
  void schedule_locked();

  Deliver deliver_;
  Schedule schedule_;
  const std::size_t max_queued_bytes_;
  const std::thread::id loop_thread_;

  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<Pending> queue_;
  std::size_t queued_bytes_ = 0;
  std::map<std::uint64_t, std::string> in_flight_;  // delivery → web view, not yet run by the page
  std::uint64_t next_delivery_ = 1;
  bool scheduled_ = false;
  bool closed_ = false;

  std::vector<Listener> listeners_;                // main loop only
  std::map<std::string, std::string> buffers_;  // main loop only: each web view's script, reused
  std::uint64_t next_id_ = 1;
};

}  // namespace tamsket::shell
