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
};

// The message of one call, or none when it is malformed or lacks the run's secret.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view secret);

// Replies as the page script reads them.
std::string reply_ok(std::string_view json_text);
std::string reply_err(std::string_view text);

}  // namespace tamsket::shell
