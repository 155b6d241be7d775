#pragma once
// The page side of the command bridge and the checks on what pages send through it.
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace tamsket::shell {

// The script injected at document start into the top frame of the application's pages.
// `secret` lives only in the script's closure: frames and other pages never learn it.
std::string bridge_script(std::string_view secret, std::string_view window_label);

struct BridgeMessage {
  std::string cmd;
  std::optional<Json> args;  // absent when the call carried raw bytes
  std::string bytes;
  // Set, with no arguments read, when this argument nests deeper than a call may carry.
  std::optional<std::string> too_deep_key;
};

// How deep one argument value may nest: the call's envelope and its arguments object take
// two of the kMaxJsonDepth levels a page's message may have.
inline constexpr int kMaxArgumentDepth = kMaxJsonDepth - 2;

// The message of one call, or none when it is malformed or lacks the run's secret.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view secret);

// "invalid args `{key}` for command `{command}`: ..." for a message with too_deep_key.
std::string too_deep_text(const BridgeMessage& msg);

// Replies as the page script reads them.
std::string reply_ok(std::string_view json_text);
std::string reply_err(std::string_view text);

}  // namespace tamsket::shell
