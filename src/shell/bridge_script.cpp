/*
 * Builds the script that gives a page its invoke function, and checks and answers the messages
 * that script posts. A call travels as a JSON text holding the secret, the command and either
 * arguments or a byte array; parse_bridge_message turns it into a BridgeMessage, and reply_ok or
 * reply_err writes the text that settles the page's promise. A message nested too deeply is parsed
 * a second time in reduced form, so that the caller can get an error naming the argument.
 */
#include "shell/bridge_script.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>

namespace tamsket::shell {

// The script does nothing when its internals already exist or the page has no `tamsket` message
// handler. Callback ids are random, nonzero and unused at the time; a once callback is removed
// before it runs, so it cannot fire twice even if it throws.
std::string bridge_script(std::string_view secret, std::string_view window_label) {
  static constexpr std::string_view kTemplate = R"js((function () {
  'use strict';
  if (window.__TAMSKET_INTERNALS__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.tamsket;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var secret = @SECRET@;
  var callbacks = new Map();
  function transformCallback(fn, once) {
    var id;
    do { id = crypto.getRandomValues(new Uint32Array(1))[0]; } while (id === 0 || callbacks.has(id));
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, data) {
    var c = callbacks.get(id);
    if (!c) return;
    if (c.once) callbacks.delete(id);
    if (typeof c.fn === 'function') c.fn(data);
  }
  // Several events in one delivery: [handler, data, handler, data, ...]. A callback that
  // throws does not keep the others from their events; its error still surfaces.
  function runCallbacks(list) {
    for (var i = 0; i + 1 < list.length; i += 2) {
      try { runCallback(list[i], list[i + 1]); } catch (e) { setTimeout(function () { throw e; }, 0); }
    }
  }
  function bytesOf(v) {
    if (v instanceof ArrayBuffer) return new Uint8Array(v);
    if (ArrayBuffer.isView(v)) return new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
    return null;
  }
  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
      var message;
      try {
        var bytes = bytesOf(args);
        var call = { secret: secret, cmd: String(cmd) };
        if (bytes) call.bytes = Array.from(bytes); else call.args = args === undefined ? {} : args;
        message = JSON.stringify(call);
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      post(message).then(function (reply) {
        var r;
        try { r = JSON.parse(reply); } catch (e) { reject('invalid reply from the application'); return; }
        if (Object.prototype.hasOwnProperty.call(r, 'ok')) resolve(r.ok); else reject(r.err);
      }, function (e) { reject(String(e && e.message ? e.message : e)); });
    });
  }
  function convertFileSrc(path, protocol) {
    return (protocol || 'asset') + '://localhost/' + encodeURIComponent(path);
  }
  var label = @LABEL@;
  var internals = Object.freeze({
    invoke: invoke,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    runCallback: runCallback,
    runCallbacks: runCallbacks,
    convertFileSrc: convertFileSrc,
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: label }),
      currentWebview: Object.freeze({ windowLabel: label, label: label })
    })
  });
  Object.defineProperty(window, '__TAMSKET_INTERNALS__', { value: internals, writable: false, configurable: false });
  // Listeners live on the native side; unlisten tells it through plugin:event|unlisten.
  var eventInternals = Object.freeze({ unregisterListener: function (event, eventId) {} });
  Object.defineProperty(window, '__TAMSKET_EVENT_PLUGIN_INTERNALS__', { value: eventInternals, writable: false, configurable: false });
})();
)js";
  std::string out(kTemplate);
  auto put = [&out](std::string_view mark, const std::string& value) {
    out.replace(out.find(mark), mark.size(), value);
  };
  // JSON text brings its own quotes and escapes, so the value lands in the script as a complete
  // string literal.
  put("@SECRET@", to_json_text(Json(std::string(secret))));
  put("@LABEL@", to_json_text(Json(std::string(window_label))));
  return out;
}

namespace {

// A message that nests deeper than parse_json allows: read again keeping only the secret
// and the command, so that a call from the page learns which argument was too deep.
std::optional<Json> read_too_deep_message(std::string_view text, std::string& deep_key) {
  // The last key seen at each of the two outer levels. In {"args":{"rows":[...]}} the key "args"
  // is reported at depth 1 and "rows" at depth 2.
  std::string envelope_key, args_key;
  bool found = false;
  auto keep_top = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth <= 2 && parsed.is_string())
      (depth == 1 ? envelope_key : args_key) = parsed.get<std::string>();
    // A container reports its parent's depth: the envelope starts at 0, the arguments object at 1,
    // and level n of an argument value at n + 1. Level kMaxArgumentDepth + 1 therefore starts at
    // kMaxJsonDepth, the first depth refused. Once an argument is found, later ones do not replace
    // its name.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth && !found) {
      found = envelope_key == "args" && !args_key.empty();
      deep_key = args_key;
    }
    return depth <= 1;  // nothing inside the arguments is built
  };
  try {
    Json m = Json::parse(text.begin(), text.end(), keep_top);
    if (!found) return std::nullopt;
    return m;
  } catch (const Json::exception&) {
    // The text can still be malformed past the point where the first parse stopped.
    return std::nullopt;
  }
}

}  // namespace

std::string too_deep_text(const BridgeMessage& msg) {
  std::string_view command = msg.cmd;
  // "plugin:event|listen" becomes "listen". Without a '|' find gives npos, and npos + 1 wraps to
  // 0, so the whole name stays.
  if (command.starts_with("plugin:")) command = command.substr(command.find('|') + 1);
  return fmt::format("invalid args `{}` for command `{}`: the value is nested more than {} levels deep",
                     msg.too_deep_key.value_or(""), command, kMaxArgumentDepth);
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view secret) {
  auto parsed = parse_json(text);
  std::string deep_key;
  // Only the depth error earns a second parse; other malformed text ends as no message.
  if (!parsed && parsed.error().message == "recursion limit exceeded") {
    if (auto shallow = read_too_deep_message(text, deep_key)) parsed = std::move(*shallow);
  }
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Json& m = *parsed;
  auto s = m.find("secret");
  if (s == m.end() || !s->is_string()) return std::nullopt;
  const auto& given = s->get_ref<const std::string&>();
  // The sizes must match first, because CRYPTO_memcmp reads secret.size() bytes from both sides.
  // Its running time does not depend on where the bytes differ. An empty secret matches nothing.
  if (given.size() != secret.size() || secret.empty() || CRYPTO_memcmp(given.data(), secret.data(), secret.size()) != 0)
    return std::nullopt;
  auto c = m.find("cmd");
  if (c == m.end() || !c->is_string()) return std::nullopt;
  BridgeMessage out;
  out.cmd = c->get<std::string>();
  // The secret and command are checked by now, so the refusal can name the argument; args stays
  // absent.
  if (!deep_key.empty()) {
    out.too_deep_key = std::move(deep_key);
    return out;
  }
  // Bytes win over args when both are present, and args then stays absent. One element that is not
  // a whole number from 0 to 255, such as -1, 1.5 or 256, rejects the whole message.
  if (auto b = m.find("bytes"); b != m.end()) {
    if (!b->is_array()) return std::nullopt;
    for (const auto& v : *b) {
      if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 255) return std::nullopt;
      out.bytes.push_back(static_cast<char>(v.get<std::uint64_t>()));
    }
  } else if (auto a = m.find("args"); a != m.end()) {
    out.args = std::move(*a);  // a batch of rows is large: moved, not copied
  } else {
    out.args = Json::object();
  }
  return out;
}

// The text is inserted as it stands, so it must already be valid JSON: 5 gives {"ok":5}. The page
// resolves whenever "ok" exists, even if it is null.
std::string reply_ok(std::string_view json_text) { return fmt::format("{{\"ok\":{}}}", json_text); }

std::string reply_err(std::string_view text) { return "{\"err\":" + to_json_text(Json(std::string(text))) + "}"; }

}  // namespace tamsket::shell
