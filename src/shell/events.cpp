/*
 * Queues events from many threads and turns them into scripts for the web views that listen. emit
 * appends to the queue and schedules one drain on the main loop; drain matches the batch with the
 * listeners, writes one script per web view and hands each to deliver_. No further drain is
 * scheduled until every delivery is reported through delivered or dropped by clear_webview. The
 * mutex covers the queue, the flags and in_flight_, while listeners_ and buffers_ belong to the
 * main loop and are used without it.
 */
#include "shell/events.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "support/json.hpp"

namespace tamsket::shell {
namespace {

// Makes the script a no-op on a page where the bridge was not installed.
constexpr std::string_view kGuard = "window.__TAMSKET_INTERNALS__ && window.__TAMSKET_INTERNALS__.";

// The payload is pasted in unquoted, so it must already be JSON; the event name is escaped here.
void append_event_data(std::string& out, const std::string& event, std::uint64_t event_id,
                       const std::string& payload_json) {
  out += "{\"event\":";
  out += to_json_text(Json(event));
  out += ",\"id\":";
  out += std::to_string(event_id);
  out += ",\"payload\":";
  out += payload_json;
  out += '}';
}

void append_callback_script(std::string& out, std::uint64_t handler, const std::string& event, std::uint64_t event_id,
                            const std::string& payload_json) {
  out += kGuard;
  out += fmt::format("runCallback({}, ", handler);
  append_event_data(out, event, event_id, payload_json);
  out += ");";
}

}  // namespace

// A limit of 0 is raised to 1: queued_bytes_ < 0 could never hold, and each emitter off the loop
// would wait out kMaxWait.
EventHub::EventHub(Deliver deliver, Schedule schedule, std::size_t max_queued_bytes)
    : deliver_(std::move(deliver)),
      schedule_(std::move(schedule)),
      max_queued_bytes_(std::max<std::size_t>(max_queued_bytes, 1)),
      loop_thread_(std::this_thread::get_id()) {}

// The caller holds mutex_, and schedule_ runs under it, so schedule_ must queue the function and
// not run it at once: drain takes the same mutex. scheduled_ keeps a burst of emits down to one
// queued drain.
void EventHub::schedule_locked() {
  if (scheduled_ || !in_flight_.empty() || queue_.empty() || closed_) return;
  scheduled_ = true;
  schedule_([this] { drain(); });
}

void EventHub::emit(std::string event, std::string payload_json, std::optional<EventTarget> to) {
  std::unique_lock lock(mutex_);
  // The loop itself never waits: it is what makes room.
  if (std::this_thread::get_id() != loop_thread_)
    room_.wait_for(lock, kMaxWait, [this] { return closed_ || queued_bytes_ < max_queued_bytes_; });
  if (closed_) return;
  // Room is checked before the payload is added, so the limit can be passed: with a limit of 100
  // and 99 bytes queued, a payload of 50 still goes in and makes 149.
  queued_bytes_ += payload_json.size();
  queue_.push_back({std::move(event), std::move(payload_json), std::move(to)});
  schedule_locked();
}

void EventHub::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
  }
  room_.notify_all();
}

void EventHub::drain() {
  std::deque<Pending> batch;
  {
    std::lock_guard lock(mutex_);
    scheduled_ = false;
    // With a delivery still out, the queue is left as it is; the last delivered call schedules the
    // next drain.
    if (!in_flight_.empty() || closed_) return;
    batch.swap(queue_);
    queued_bytes_ = 0;
  }
  room_.notify_all();

  // Each web view's calls, in emit order.
  std::map<std::string, std::vector<std::pair<const Listener*, const Pending*>>> calls;
  for (const auto& p : batch) {
    for (const auto& l : listeners_) {
      if (l.event != p.event) continue;
      // Only two differing labels exclude a listener. An event without a target, or a listener of
      // kind Any, always matches.
      if (p.to && p.to->kind == EventTarget::Kind::AnyLabel && l.target.kind == EventTarget::Kind::AnyLabel &&
          l.target.label != p.to->label)
        continue;
      // Pointers into listeners_ and batch, last read when the bodies are written, before deliver_
      // can run code that changes the listeners.
      calls[l.webview].emplace_back(&l, &p);
    }
  }
  // With no delivery there is no delivered call to restart the flow, so events queued since the
  // swap are scheduled here.
  if (calls.empty()) {
    std::lock_guard lock(mutex_);
    schedule_locked();
    return;
  }

  // One script per web view, written before any is delivered, into the web view's own buffer:
  // it keeps its size from one delivery to the next, so a flood writes into memory the process
  // already has, where fresh pages for every script cost more than the writing itself.
  std::vector<std::pair<std::string, std::uint64_t>> deliveries;
  {
    // All deliveries are registered before the first goes out: done may be called inside deliver_,
    // and in_flight_ must not look empty while others are still to be sent.
    std::lock_guard lock(mutex_);
    for (const auto& [webview, list] : calls) {
      deliveries.emplace_back(webview, next_delivery_++);
      in_flight_.emplace(deliveries.back().second, webview);
    }
  }
  for (const auto& [webview, list] : calls) {
    std::string& body = buffers_[webview];
    body.clear();
    if (list.size() == 1) {
      const auto& [l, p] = list.front();
      append_callback_script(body, l->handler, l->event, l->id, p->payload);
      continue;
    }
    body += kGuard;
    body += "runCallbacks([";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& [l, p] = list[i];
      if (i) body += ',';
      body += std::to_string(l->handler);
      body += ',';
      append_event_data(body, l->event, l->id, p->payload);
    }
    body += "]);";
  }
  for (const auto& [webview, delivery] : deliveries)
    deliver_(webview, buffers_[webview], [this, delivery] { delivered(delivery); });
}

void EventHub::delivered(std::uint64_t delivery) {
  // An id already removed by clear_webview erases nothing, so a late report from an old page does
  // no harm.
  std::lock_guard lock(mutex_);
  in_flight_.erase(delivery);
  schedule_locked();
}

std::uint64_t EventHub::listen(std::string event, EventTarget target, std::string webview_label,
                               std::uint64_t handler) {
  std::uint64_t id = next_id_++;
  listeners_.push_back({id, handler, std::move(event), std::move(webview_label), std::move(target)});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint64_t event_id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == event_id && l.event == event; });
}

void EventHub::clear_webview(const std::string& webview_label) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview_label; });
  buffers_.erase(webview_label);
  std::lock_guard lock(mutex_);
  // Left in place, these entries would keep in_flight_ from emptying and stop events to all web
  // views.
  std::erase_if(in_flight_, [&](const auto& d) { return d.second == webview_label; });
  schedule_locked();
}

std::size_t EventHub::listener_count() const { return listeners_.size(); }

std::string EventHub::callback_script(std::uint64_t handler, const std::string& event, std::uint64_t event_id,
                                      const std::string& payload_json) {
  std::string out;
  append_callback_script(out, handler, event, event_id, payload_json);
  return out;
}

}  // namespace tamsket::shell
