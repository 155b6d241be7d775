/*
 * Lets pages register listeners, remove them and emit events through the shell's EventHub. The
 * handler checks the arguments one by one and resolves with an error text at the first bad one, so
 * the hub is touched only by a call that passed. listen answers the id that unlisten later needs;
 * emit and emit_to share one path and differ only in the target.
 */
#include "shell/plugins/event.hpp"

#include <fmt/format.h>

namespace tamsket::shell {

// Null gives Any, and a bare string such as "main" is short for AnyLabel with that label. The four
// labelled kinds all become AnyLabel and must carry a string label; other kind strings leave Any.
// No value means the target has the wrong shape.
std::optional<EventTarget> parse_event_target(const Json& target) {
  EventTarget t;
  if (target.is_null()) return t;
  if (target.is_string()) {
    t.kind = EventTarget::Kind::AnyLabel;
    t.label = target.get<std::string>();
    return t;
  }
  if (!target.is_object()) return std::nullopt;
  auto kind = target.find("kind");
  if (kind == target.end() || !kind->is_string()) return std::nullopt;
  if (*kind == "AnyLabel" || *kind == "Window" || *kind == "Webview" || *kind == "WebviewWindow") {
    auto label = target.find("label");
    if (label == target.end() || !label->is_string()) return std::nullopt;
    t.kind = EventTarget::Kind::AnyLabel;
    t.label = label->get<std::string>();
  }
  return t;
}

namespace {

// An absent key and a value of the wrong type look the same to the caller, which reports both as
// missing.
std::optional<std::string> text_arg(const PluginCall& call, const char* key) {
  auto it = call.args.find(key);
  if (it == call.args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Negative and fractional numbers are refused, as ids and handlers are unsigned.
std::optional<std::uint64_t> number_arg(const PluginCall& call, const char* key) {
  auto it = call.args.find(key);
  if (it == call.args.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

std::string missing(const PluginCall& call, const char* key) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, call.command,
                     call.command, key);
}

bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  // Read as unsigned char because isalnum is undefined for negative values other than EOF, which
  // bytes above 127 could be in a plain char.
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  }
  return true;
}

}  // namespace

Plugin event_plugin() {
  Plugin p;
  p.name = "event";
  p.handle = [](Shell& shell, PluginCall call) {
    if (call.command == "listen") {
      auto event = text_arg(call, "event");
      if (!event) return call.resolve(err_text(missing(call, "event")));
      if (!valid_event_name(*event)) {
        return call.resolve(err_text(
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
      }
      auto handler = number_arg(call, "handler");
      if (!handler) return call.resolve(err_text(missing(call, "handler")));
      // Without a target the listener takes Any.
      auto target = parse_event_target(call.args.value("target", Json()));
      if (!target) return call.resolve(err_text("invalid args `target` for command `listen`: unknown event target"));
      // The calling web view is stored apart from the target: the target filters events, while the
      // label decides which page runs the handler.
      auto id = shell.events().listen(*event, *target, call.webview_label, *handler);
      return call.resolve(ok_json(Json(id)));
    }
    if (call.command == "unlisten") {
      auto event = text_arg(call, "event");
      if (!event) return call.resolve(err_text(missing(call, "event")));
      auto id = number_arg(call, "eventId");
      if (!id) return call.resolve(err_text(missing(call, "eventId")));
      // A pair that matches no listener removes nothing and is still answered with null.
      shell.events().unlisten(*event, *id);
      return call.resolve(ok_null());
    }
    if (call.command == "emit" || call.command == "emit_to") {
      auto event = text_arg(call, "event");
      if (!event) return call.resolve(err_text(missing(call, "event")));
      if (!valid_event_name(*event)) {
        return call.resolve(err_text(
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
      }
      // Stays empty for a plain emit, which the hub delivers without filtering by label.
      std::optional<EventTarget> to;
      if (call.command == "emit_to") {
        auto raw = call.args.find("target");
        // emit_to must name its target, though an explicit null is accepted and means Any.
        if (raw == call.args.end()) return call.resolve(err_text(missing(call, "target")));
        to = parse_event_target(*raw);
        if (!to) return call.resolve(err_text("invalid args `target` for command `emit_to`: unknown event target"));
      }
      auto payload = call.args.find("payload");
      // A missing payload is sent as JSON null. The reply says that emit has returned, not that a
      // listener has run.
      shell.events().emit(*event, payload == call.args.end() ? std::string("null") : to_json_text(*payload), to);
      return call.resolve(ok_null());
    }
    call.resolve(err_text(fmt::format("unknown command plugin:event|{}", call.command)));
  };
  return p;
}

}  // namespace tamsket::shell
