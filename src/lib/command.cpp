/*
 * Reads typed arguments out of one command call and words the errors. The readers all go through
 * member, which tells a bytes payload (error), an absent key (nullptr) and a present value apart.
 * The required readers go on through any, which rejects absence, while the optional ones turn
 * absence into an empty optional.
 */
#include "lib/command.hpp"

namespace tamsket {

std::string Args::invalid(std::string_view key, std::string_view cause) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, cause);
}

std::expected<const Json*, std::string> Args::member(std::string_view key) const {
  if (!args_->has_value()) {
    return std::unexpected(fmt::format(
        "command {} expected a value for key {} but the IPC call used a bytes payload", command_, key));
  }
  const Json& obj = **args_;
  // Arguments that are not a JSON object hold no keys, so each lookup reports the key as absent.
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::expected<Json, std::string> Args::any(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  // Key `path` of command `run` gives "invalid args `path` for command `run`: command run missing
  // required key path". A JSON null is present and passes.
  if (!*m) return std::unexpected(invalid(key, fmt::format("command {} missing required key {}", command_, key)));
  return **m;
}

std::expected<std::string, std::string> Args::text(std::string_view key) const {
  auto v = any(key);
  if (!v) return std::unexpected(v.error());
  auto s = json_as_string(*v);
  if (!s) return std::unexpected(invalid(key, s.error().message));
  return std::move(*s);
}

std::expected<std::int64_t, std::string> Args::whole_number(std::string_view key) const {
  auto v = any(key);
  if (!v) return std::unexpected(v.error());
  auto n = json_as_i64(*v);
  if (!n) return std::unexpected(invalid(key, n.error().message));
  return *n;
}

std::expected<std::optional<std::string>, std::string> Args::optional_text(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  // An explicit null means the same as a missing key; a value of the wrong type is still an error.
  if (!*m || (*m)->is_null()) return std::optional<std::string>{};
  auto s = json_as_string(**m);
  if (!s) return std::unexpected(invalid(key, s.error().message));
  return std::optional<std::string>(std::move(*s));
}

std::expected<std::optional<bool>, std::string> Args::optional_bool(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  if (!*m || (*m)->is_null()) return std::optional<bool>{};
  auto b = json_as_bool(**m);
  if (!b) return std::unexpected(invalid(key, b.error().message));
  return std::optional<bool>(*b);
}

}  // namespace tamsket
