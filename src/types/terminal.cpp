/*
 * Turns a piece of terminal output into its event payload, with the stream or outcome written as
 * the enumerator's name, so renaming a string changes what pages receive.
 */
#include "types/terminal.hpp"

namespace tamsket {

std::string_view output_type_name(OutputType type) {
  switch (type) {
    case OutputType::Stdout: return "Stdout";
    case OutputType::Stderr: return "Stderr";
    case OutputType::Success: return "Success";
    case OutputType::Error: return "Error";
  }
  return "";
}

OrderedJson TerminalOutput::to_json() const {
  OrderedJson j;
  j["session_id"] = session_id;
  j["data"] = data;
  j["output_type"] = output_type_name(output_type);
  return j;
}

}  // namespace tamsket
