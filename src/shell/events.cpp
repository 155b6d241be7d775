#include "shell/events.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/json.hpp"

namespace tamsket::shell {

void EventHub::emit(std::string event, std::string payload_json, std::optional<EventTarget> to) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(event), std::move(payload_json), std::move(to)});
    if (!scheduled_) scheduled_ = schedule = true;
  }
  if (schedule) schedule_([this] { drain(); });
}

void EventHub::drain() {
  for (;;) {
    Pending p;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        scheduled_ = false;
        return;
      }
      p = std::move(queue_.front());
      queue_.pop_front();
    }
    // Copy: a delivery may not change the list, but keep iteration safe anyway.
    auto listeners = listeners_;
    for (const auto& l : listeners) {
      if (l.event != p.event) continue;
      if (p.to && p.to->kind == EventTarget::Kind::AnyLabel && l.target.kind == EventTarget::Kind::AnyLabel &&
          l.target.label != p.to->label)
        continue;
      deliver_(l.webview, callback_script(l.handler, l.event, l.id, p.payload));
    }
  }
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
}

std::size_t EventHub::listener_count() const { return listeners_.size(); }

std::string EventHub::callback_script(std::uint64_t handler, const std::string& event, std::uint64_t event_id,
                                      const std::string& payload_json) {
  return fmt::format("window.__TAMSKET_INTERNALS__ && window.__TAMSKET_INTERNALS__.runCallback({}, "
                     "{{\"event\":{},\"id\":{},\"payload\":{}}});",
                     handler, to_json_text(Json(event)), event_id, payload_json);
}

}  // namespace tamsket::shell
