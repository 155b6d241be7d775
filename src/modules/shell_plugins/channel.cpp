/*
 * Wraps messages for one page callback in scripts that call it with a numbered frame. The counter,
 * the ended flag and the delivery share one mutex, and whatever is sent after end() is dropped.
 */
#include "modules/shell_plugins/channel.hpp"

#include <charconv>

#include <fmt/format.h>

namespace tamsket {

std::optional<std::uint32_t> Channel::parse(const Json& arg) {
  if (!arg.is_string()) return std::nullopt;
  const auto& s = arg.get_ref<const std::string&>();
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (!s.starts_with(kPrefix) || s.size() == kPrefix.size()) return std::nullopt;
  std::uint32_t id = 0;
  const char* first = s.data() + kPrefix.size();
  const char* last = s.data() + s.size();
  // Trailing text ("12x") and numbers beyond 32 bits (4294967296) are refused, not cut down to a
  // wrong id.
  auto [ptr, ec] = std::from_chars(first, last, id);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return id;
}

void Channel::send(const Json& message) { send_json(to_json_text(message)); }

// The text goes into the frame as it stands, so it must already be valid JSON.
void Channel::send_json(const std::string& message_json) {
  // Under the lock, so frames are handed over in index order.
  std::lock_guard lock(mutex_);
  if (ended_) return;
  deliver_(frame_script(id_, fmt::format("{{\"index\":{},\"message\":{}}}", next_++, message_json)));
}

void Channel::end() {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  // After messages 0 and 1 the end frame has index 2.
  deliver_(frame_script(id_, fmt::format("{{\"index\":{},\"end\":true}}", next_)));
}

std::string Channel::frame_script(std::uint32_t id, const std::string& frame_json) {
  return fmt::format("window.__TAMSKET_INTERNALS__ && window.__TAMSKET_INTERNALS__.runCallback({}, {});", id,
                     frame_json);
}

}  // namespace tamsket
