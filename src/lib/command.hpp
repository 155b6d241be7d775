#pragma once
// One command call as the shell hands it over, the argument reader command bodies use,
// and the table that maps the program's command names to their bodies.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "lib/app_handle.hpp"
#include "lib/command_ids.hpp"
#include "support/json.hpp"

namespace tamsket {

// Success carries JSON text; failure carries the error text shown to the page as is.
using CommandResult = std::expected<std::string, std::string>;
using Resolver = std::function<void(CommandResult)>;

struct CommandCall {
  std::string name;
  // Absent when the call carried raw bytes instead of a JSON object.
  std::optional<Json> args;
  Resolver resolve;
  // Set when the shell could not take the arguments (they nest too deep): a program
  // command is answered with this text and its body does not run.
  std::optional<std::string> refusal = {};
};

inline CommandResult ok_json(const Json& value) { return to_json_text(value); }
inline CommandResult ok_json(const OrderedJson& value) { return to_json_text(value); }
inline CommandResult ok_null() { return std::string("null"); }
inline std::unexpected<std::string> err_text(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}
// A result's value as the answer (null for none), or its error's text.
template <class T>
CommandResult answer(const Result<T>& r) {
  if (!r) return err_text(r.error().message);
  if constexpr (std::is_void_v<T>) {
    return ok_null();
  } else {
    return ok_json(Json(*r));
  }
}

// Reads one call's arguments by key. Every error is the complete text the call fails with.
class Args {
 public:
  Args(std::string_view command, const std::optional<Json>* args, AppHandle& app)
      : command_(command), args_(args), app_(app) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_bool(std::string_view key) const;
  std::expected<Json, std::string> any(std::string_view key) const;
  std::expected<std::int64_t, std::string> whole_number(std::string_view key) const;
  // For record arguments: the raw member, required.
  std::expected<Json, std::string> required(std::string_view key) const { return any(key); }

  // Injected arguments come from the managed state, never from the call.
  template <class T>
  std::expected<std::shared_ptr<T>, std::string> injected(std::string_view key) const {
    if (auto v = app_.state().template get<T>()) return v;
    return std::unexpected(fmt::format(
        "state not managed for field `{}` on command `{}`. You must call `.manage()` before using this command",
        key, command_));
  }

  AppHandle& app() const { return app_; }
  std::string_view command() const { return command_; }

  // "invalid args `{key}` for command `{command}`: {cause}"
  std::string invalid(std::string_view key, std::string_view cause) const;

 private:
  // The member, nullptr when absent; error when the call used a bytes payload.
  std::expected<const Json*, std::string> member(std::string_view key) const;

  std::string_view command_;
  const std::optional<Json>* args_;
  AppHandle& app_;
};

enum class CommandKind { Quick, Task };
using CommandBody = std::function<CommandResult(const Args&)>;

struct CommandEntry {
  CommandKind kind = CommandKind::Quick;
  CommandBody body;
};

class CommandTable {
 public:
  void add(CommandId id, CommandKind kind, CommandBody body) {
    entries_[static_cast<std::size_t>(id)] = CommandEntry{kind, std::move(body)};
  }
  // The entry for a program command name, or nullptr: not ours, or its body is not built in.
  const CommandEntry* find(std::string_view name) const {
    auto id = recognise_command(name);
    if (!id) return nullptr;
    const auto& e = entries_[static_cast<std::size_t>(*id)];
    return e.body ? &e : nullptr;
  }

 private:
  std::array<CommandEntry, kCommandCount> entries_{};
};

// The full table of the program, as each command family registers its bodies.
CommandTable make_command_table();

}  // namespace tamsket
