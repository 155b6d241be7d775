#pragma once
// The payload of "terminal-output" events.
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace tamsket {

enum class OutputType { Stdout, Stderr, Success, Error };

// The variant name, as pages read it: "Stdout", "Stderr", "Success", "Error".
std::string_view output_type_name(OutputType type);

struct TerminalOutput {
  std::string session_id;
  std::string data;
  OutputType output_type = OutputType::Stdout;

  // {"session_id", "data", "output_type"} in this order.
  OrderedJson to_json() const;
};

}  // namespace tamsket
