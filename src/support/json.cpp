/*
 * Converts between JSON text and values, reporting bad input as a failed Result. Parsing enforces
 * its nesting limit through the parser's callback. The typed readers accept a value only if its
 * stored type fits, and word a mismatch through invalid_type_text, which asks describe_json_value
 * what was found. The string writer works on raw bytes without building a value.
 */
#include "support/json.hpp"

#include <limits>

#include <fmt/format.h>

namespace tamsket {

Result<Json> parse_json(std::string_view text, int max_depth) {
  bool too_deep = false;
  auto limit = [&](int depth, Json::parse_event_t event, Json&) {
    // The outermost container arrives with depth 0, so max_depth containers may nest: with 128,
    // the 129th opens at depth 128 and is refused.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= max_depth) {
      too_deep = true;
      // Returning false would only discard this value and parse on, so an exception is what stops
      // the parser.
      throw std::runtime_error("depth");
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limit);
  } catch (const Json::parse_error& e) {
    return fail(e.what());
  } catch (const Json::out_of_range& e) {  // a number too large for a double
    return fail(e.what());
  } catch (const std::runtime_error&) {
    if (too_deep) return fail("recursion limit exceeded");
    throw;
  }
}

std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_json_text(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      // dump() keeps the fraction: 1.0 is shown as 1.0, not as an integer-looking 1.
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string:
      return fmt::format("string {}", value.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type_text(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

Result<std::string> json_as_string(const Json& value) {
  if (!value.is_string()) return fail(invalid_type_text(value, "a string"));
  return value.get<std::string>();
}

Result<bool> json_as_bool(const Json& value) {
  if (!value.is_boolean()) return fail(invalid_type_text(value, "a boolean"));
  return value.get<bool>();
}

Result<std::int64_t> json_as_i64(const Json& value) {
  // is_number_integer() is also true for unsigned values, and the parser stores non-negative
  // integers as unsigned: -5 is read here, 5 in the next branch.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
    return fail(fmt::format("invalid value: integer `{}`, expected i64", u));
  }
  return fail(invalid_type_text(value, "i64"));
}

void append_json_string(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the run not yet copied. For a"b, the quote at index 1 flushes a, moves this to 2 and
  // adds its escape; b follows after the loop.
  std::size_t from = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Unsigned, or UTF-8 bytes from 0x80 up could turn negative and pass for control characters.
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8, from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(utf8, from, utf8.size() - from);
  out += '"';
}

}  // namespace tamsket
