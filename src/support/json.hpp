#pragma once
// JSON on nlohmann: `Json` keeps object members in byte order (untyped values),
// `OrderedJson` keeps insertion order (records with declared fields).
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.hpp"

namespace tamsket {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

inline constexpr int kMaxJsonDepth = 128;

// Parses outside input; nesting deeper than max_depth is an error, not a stack overflow.
Result<Json> parse_json(std::string_view text, int max_depth = kMaxJsonDepth);

// Appends `utf8` as a JSON string: quotation mark, reverse solidus and control characters
// escaped, the rest as is. The text must already be valid UTF-8.
void append_json_string(std::string& out, std::string_view utf8);

// Compact text; invalid UTF-8 inside strings is replaced rather than thrown on.
std::string to_json_text(const Json& value);
std::string to_json_text(const OrderedJson& value);

// The "unexpected" half of a type error, e.g. "integer `5`", "string \"a\"", "map".
std::string describe_json_value(const Json& value);
// "invalid type: {}, expected {}".
std::string invalid_type_text(const Json& value, std::string_view expected);

// Typed readers for command arguments and records. Errors carry the conversion text only.
Result<std::string> json_as_string(const Json& value);
Result<bool> json_as_bool(const Json& value);
Result<std::int64_t> json_as_i64(const Json& value);

}  // namespace tamsket
