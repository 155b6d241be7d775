#pragma once
// A stream from the native side to a page: the page passes "__CHANNEL__:{id}" as an argument,
// and each message reaches that callback as {index, message}, then {index, end} once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/json.hpp"

namespace tamsket {

class Channel {
 public:
  // `deliver(script)` runs the script in the calling page; any thread, in call order.
  using Deliver = std::function<void(std::string script)>;

  Channel(std::uint32_t id, Deliver deliver) : id_(id), deliver_(std::move(deliver)) {}

  // The callback id of a "__CHANNEL__:{id}" argument; nullopt for anything else.
  static std::optional<std::uint32_t> parse(const Json& arg);

  std::uint32_t id() const { return id_; }
  // Sends one message; nothing after end().
  void send(const Json& message);
  void send_json(const std::string& message_json);
  void end();

  // The page-side call for one frame.
  static std::string frame_script(std::uint32_t id, const std::string& frame_json);

 private:
  std::uint32_t id_;
  Deliver deliver_;
  std::mutex mutex_;
  std::uint64_t next_ = 0;
  bool ended_ = false;
};

}  // namespace tamsket
