/*
 * Runs the application: one GTK main loop, its web views, the bridge to the page, and the
 * plug-ins. Shell::run prepares the state, enters the loop and tears down after it. The first
 * activation creates the web context, the custom schemes and the main window. A page's message is
 * checked, then goes to a plug-in or to the command dispatcher, and the answer returns through
 * PendingReply. Windows and web views belong to the main loop, so code on other threads reaches
 * them through Shell::post or on_loop.
 */
#include "shell/shell.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "context/acl.hpp"
#include "context/asset_server.hpp"
#include "lib/dispatcher.hpp"
#include "lib/window_host.hpp"
#include "shell/bridge_script.hpp"
#include "shell/webview_setup.hpp"
#include "shell/plugins/event.hpp"
#include "support/crypto.hpp"
#include "support/descendants.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"

namespace tamsket::shell {
namespace {

// Must equal the signal detail after "::" in create_main_window, or messages no longer reach
// on_script_message.
constexpr const char* kMessageHandler = "tamsket";

bool is_app_page(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  return u.starts_with(config::kAppOrigin) && (u.size() == config::kAppOrigin.size() || u[config::kAppOrigin.size()] == '/');
}

// Packs eight random bytes into one number, first byte highest: 01 02 03 04 05 06 07 08 gives
// 0x0102030405060708.
std::uint64_t random_u64() {
  auto bytes = random_bytes(8);
  std::uint64_t v = 0;
  if (bytes) {
    for (unsigned char c : *bytes) v = (v << 8) | c;
  }
  return v;
}

// Turns a SchemeResponse into WebKit's own response object. It must run on the main loop; the
// references made here are dropped at the end, once WebKit holds its own.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse resp) {
  // The stream reads the body where it is: no copy of it on the main loop.
  auto* body = new std::string(std::move(resp.body));
  // The string is deleted with the last reference to the bytes, which can be after this function
  // returns, while WebKit is still reading the stream.
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(out, static_cast<guint>(resp.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : resp.headers) {
    // Content-Type goes to its own setter and, like the other headers, into the list as well.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(out, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(out, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, out);
  g_object_unref(out);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A bridge call's reply, sent once on the main loop.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  // Set by the first answer; later ones are dropped.
  std::atomic<bool> sent{false};

  // Takes its own references, because the answer may come long after the message handler has
  // returned.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c) : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))) {}
  // The last holder may be a worker thread (the one that answered the call); WebKit and its
  // script context must only be touched on the main thread, so the release goes there.
  ~PendingReply() {
    // Captures the two pointers by value rather than this: a posted release runs after the object
    // is gone.
    auto release = [r = reply, c = js] {
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    };
    if (Shell::on_main_thread()) release();
    else Shell::post(release);
  }
  // Main loop only, since it touches the script context.
  void send_now(const std::string& text) {
    JSCValue* v = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  }
  // The atomic exchange lets one caller through even when two threads answer at once. The posted
  // function holds self, so the reply object lives until the text is sent.
  static void send(const std::shared_ptr<PendingReply>& self, std::string text) {
    if (self->sent.exchange(true)) return;
    if (Shell::on_main_thread()) {
      self->send_now(text);
    } else {
      Shell::post([self, text = std::move(text)] { self->send_now(text); });
    }
  }
};

}  // namespace

// The state behind Shell. GTK and WebKit call its static functions with a raw pointer to the Impl
// or to one of its hooks, so those objects must stay at the same address while the loop runs.
struct Shell::Impl {
  // Borrowed pointers: GTK owns the widgets. An entry is erased before its window is destroyed, so
  // lookups do not find a dead widget.
  struct Window {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* webview = nullptr;
  };
  // User data of one registered scheme, passed back with each request.
  struct SchemeHook {
    Impl* impl;
    std::string scheme;
    AsyncSchemeHandler handler;
  };
  // User data for the main view's signals. It holds the label, not the window, so a handler looks
  // the window up afresh and finds nothing once it is closed.
  struct ViewHook {
    Impl* impl;
    std::string label;
    /** A close was asked of the page (its leave question may be up). */
    bool closing = false;
  };

  Shell* self = nullptr;
  ShellOptions options;
  AppContext context;
  Runtime runtime;
  std::unique_ptr<EventHub> events;
  std::unique_ptr<Dispatcher> dispatcher;
  std::deque<Plugin> plugins;  // stable: a handler may add a plug-in
  ResourceTable resources;
  // Written into the injected bridge script and needed again to parse each message from the page.
  std::string secret;
  GtkApplication* gapp = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::map<std::string, Window> windows;
  // Held by unique_ptr: the vector may move its elements as it grows, while the hooks WebKit
  // points at stay put.
  std::vector<std::unique_ptr<SchemeHook>> scheme_hooks;
  std::vector<std::unique_ptr<ViewHook>> view_hooks;
  // Tells the first activation, which builds the window, from later ones.
  bool started = false;
  int exit_code = 0;
  bool restart = false;

  explicit Impl(AppContext ctx) : context(std::move(ctx)) {}

  // ---- schemes ----------------------------------------------------------------
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    // Method, address and Range header are copied out here, so a handler can take them to another
    // thread without touching WebKit.
    auto* hook = static_cast<SchemeHook*>(data);
    SchemeRequest req;
    if (const char* m = webkit_uri_scheme_request_get_http_method(request)) req.method = m;
    if (const char* u = webkit_uri_scheme_request_get_uri(request)) req.uri = u;
    req.raw_path = raw_uri_path(req.uri);
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
      if (const char* range = soup_message_headers_get_one(h, "Range")) req.range = range;
    }
    // Keeps the request alive until the posted finish below, which holds the matching unref. A
    // handler must therefore call its responder for the request to be finished and released.
    g_object_ref(request);
    // Shared by all copies of the responder: a second answer would finish and release the request
    // twice.
    auto once = std::make_shared<std::atomic<bool>>(false);
    SchemeResponder respond = [request, once](SchemeResponse resp) {
      if (once->exchange(true)) return;
      // The responder may be called on a pool thread, so finishing moves to the main loop.
      Shell::post([request, resp = std::move(resp)]() mutable {
        finish_scheme_request(request, std::move(resp));
        g_object_unref(request);
      });
    };
    hook->handler(*hook->impl->self, std::move(req), std::move(respond));
  }

  void register_scheme(const std::string& scheme, AsyncSchemeHandler handler) {
    auto hook = std::make_unique<SchemeHook>(SchemeHook{this, scheme, std::move(handler)});
    // WebKit keeps this raw hook pointer. Moving the unique_ptr into the list afterwards does not
    // change the address.
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_scheme_request, hook.get(), nullptr);
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(web_context);
    // Secure keeps content of this scheme from counting as mixed content; CORS-enabled allows
    // cross-origin requests to it under the CORS rules.
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme.c_str());
    scheme_hooks.push_back(std::move(hook));
  }

  void register_schemes() {
    register_scheme(std::string(config::kAppScheme), [](Shell& shell, SchemeRequest req, SchemeResponder respond) {
      // Borrowed from the shell's context, which stays in place as long as the Impl does.
      const AssetStore* store = &shell.context().assets;
      shell.runtime().spawn_blocking([store, req = std::move(req), respond = std::move(respond)] {
        respond(serve_app_asset(*store, req, random_u64));
      });
    });
    register_scheme(std::string(config::kAssetScheme), [](Shell& shell, SchemeRequest req, SchemeResponder respond) {
      auto data = shell.app_data_dir();
      shell.runtime().spawn_blocking([data, req = std::move(req), respond = std::move(respond)] {
        // With no data folder there is nothing to serve from, so the answer is 403.
        if (!data) {
          respond(SchemeResponse{403, {}, {}});
          return;
        }
        respond(serve_local_asset(req, *data));
      });
    });
    for (auto& [scheme, handler] : options.schemes) register_scheme(scheme, handler);
  }

  // ---- bridge -------------------------------------------------------------------
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* hook = static_cast<ViewHook*>(data);
    hook->impl->handle_message(hook->label, value, reply);
    // TRUE says the message is taken; the answer may follow later through the reply object that
    // PendingReply holds.
    return TRUE;
  }

  // Checks one message and sends it on. The window must show an application page and the text must
  // parse with the secret; anything else is refused. Names that start with "plugin:" go to
  // route_plugin, the rest to the dispatcher, and both answer through the same resolver.
  void handle_message(const std::string& label, JSCValue* value, WebKitScriptMessageReply* reply) {
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    auto win = windows.find(label);
    // The address comes from the web view itself, not from the message, so the sender has no say
    // in it.
    const char* page = win != windows.end() && win->second.webview ? webkit_web_view_get_uri(win->second.webview) : nullptr;
    std::optional<BridgeMessage> msg;
    if (jsc_value_is_string(value) && is_app_page(page)) {
      char* text = jsc_value_to_string(value);
      msg = parse_bridge_message(text ? text : "", secret);
      g_free(text);
    }
    if (!msg) {
      PendingReply::send(pending, reply_err("call refused: it did not come from the application's own page"));
      return;
    }
    Resolver resolve = [pending](CommandResult r) {
      PendingReply::send(pending, r ? reply_ok(*r) : reply_err(r.error()));
    };
    if (msg->cmd.starts_with("plugin:")) {
      route_plugin(label, page, std::move(*msg), std::move(resolve));
      return;
    }
    std::optional<std::string> refusal;
    // Must be worked out before msg is moved from below. The refusal travels with the command,
    // whereas route_plugin answers its own directly.
    if (msg->too_deep_key) refusal = too_deep_text(*msg);
    invoke_command(*dispatcher,
                   CommandCall{std::move(msg->cmd), std::move(msg->args), std::move(resolve), std::move(refusal)});
  }

  void route_plugin(const std::string& label, const char* page, BridgeMessage msg, Resolver resolve) {
    // Skips the seven characters of "plugin:". From "plugin:updater|check" this takes "updater"
    // and "check"; without a bar, the whole rest is the plug-in's name and the command is empty.
    std::string_view rest = std::string_view(msg.cmd).substr(7);
    auto bar = rest.find('|');
    std::string plugin(rest.substr(0, bar));
    std::string command = bar == std::string_view::npos ? "" : std::string(rest.substr(bar + 1));
    std::string origin = acl::page_origin(page ? page : "");
    // An empty result means that no grant matches. Window and web view share one label here, so it
    // is passed twice.
    bool allowed = !acl::check_access(msg.cmd, label, label, origin).empty();
#ifdef TAMSKET_AUTOMATION_BUILD
    // The test-only plug-in of the automation build is not in the table.
    if (plugin == "automation" && origin == config::kAppOrigin) allowed = true;
#endif
    // Access is settled before the plug-in is looked up, so an unknown name without a grant gets
    // the same refusal as a forbidden command.
    if (!allowed) return resolve(err_text(acl::refusal_text(msg.cmd)));
    if (msg.too_deep_key) return resolve(err_text(too_deep_text(msg)));
    for (auto& p : plugins) {
      // The first entry with this name and a handler takes the call; a later one of the same name
      // is not reached.
      if (p.name != plugin || !p.handle) continue;
      // Missing arguments become an empty object, so handlers can look up keys without testing for
      // it.
      PluginCall call{plugin, command, msg.args ? std::move(*msg.args) : Json::object(), label, label,
                      std::move(origin), std::move(resolve)};
      p.handle(*self, std::move(call));
      // Leaves the loop at once: if the handler added a plug-in, the deque's iterators are no
      // longer valid, though references to its elements are.
      return;
    }
    resolve(err_text(fmt::format("plugin {} not found", plugin)));
  }

  // ---- windows --------------------------------------------------------------------
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* hook = static_cast<ViewHook*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
      // The old document has been replaced, so what the hub holds for its page is dropped.
      hook->impl->events->clear_webview(hook->label);
    } else if (event == WEBKIT_LOAD_STARTED) {
      const char* uri = webkit_web_view_get_uri(view);
      if (uri && !is_app_page(uri)) {
        // The window shows only the application; outside addresses go to the browser.
        std::string u(uri);
        webkit_web_view_stop_loading(view);
        if (u.starts_with("https://") || u.starts_with("http://")) open_externally(u);
      }
    }
  }

  // window.close(), or automation ending its session: the window goes, and with the last
  // window the application.
  static void on_close(WebKitWebView*, gpointer data) {
    auto* hook = static_cast<ViewHook*>(data);
    hook->closing = false;
    auto it = hook->impl->windows.find(hook->label);
    // Already closed: several handlers below can lead here for one window.
    if (it == hook->impl->windows.end()) return;
    GtkWindow* win = it->second.window;
    // Erased before the destroy, so code that runs during destruction finds no entry.
    hook->impl->windows.erase(it);
    gtk_widget_destroy(GTK_WIDGET(win));
  }

  // The window's close button: the page is asked first (its "beforeunload" leave question,
  // shown by the web view), and the window goes through "close" once it agrees. A page whose
  // process no longer answers does not keep the window open.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* hook = static_cast<ViewHook*>(data);
    auto it = hook->impl->windows.find(hook->label);
    if (it == hook->impl->windows.end()) return FALSE;
    WebKitWebView* view = it->second.webview;
    if (!webkit_web_view_get_is_web_process_responsive(view)) {
      on_close(view, hook);
      // TRUE stops GTK's default handling, which would destroy the window a second time.
      return TRUE;
    }
    // Lets the two handlers below finish the close if the page's process hangs or dies after being
    // asked.
    hook->closing = true;
    webkit_web_view_try_close(view);
    return TRUE;
  }

  static void on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* hook = static_cast<ViewHook*>(data);
    // The notification comes for a change in either direction, so the property is read again.
    if (hook->closing && !webkit_web_view_get_is_web_process_responsive(view)) on_close(view, hook);
  }

  static void on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* hook = static_cast<ViewHook*>(data);
    // Without a close under way, a lost web process leaves the window open.
    if (hook->closing) on_close(view, hook);
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
    if (uri) {
      std::string u(uri);
      if (u.starts_with("https://") || u.starts_with("http://")) open_externally(u);
    }
    // Null means no new view is made, so window.open and links to a new window do not open one
    // here.
    return nullptr;
  }

  static void open_externally(const std::string& uri) {
    // No callback is given: the loop does not wait, and a failed launch is not reported.
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
  }

  // A window made by code at run time: no bridge, its own page, shown only when asked.
  Result<void> create_code_window(const std::string& label, const std::string& url, bool visible) {
    // Labels are the keys of the window map; a second entry under the same label would replace the
    // first and lose its window.
    if (windows.contains(label)) return fail(fmt::format("a window labelled {} already exists", label));
    // Sharing the web context gives this view the same custom schemes and stored data as the main
    // one.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, nullptr));
    // A plain top-level window that is not added to the GtkApplication, so it does not keep the
    // application running.
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(view));
    windows[label] = Window{label, GTK_WINDOW(w), view};
    if (visible) gtk_widget_show_all(w);
    webkit_web_view_load_uri(view, url.c_str());
    return {};
  }

  // An unknown label does nothing, so a repeated close is harmless. The map entry goes first, then
  // the hub's records, and the widget last.
  void close_code_window(const std::string& label) {
    auto it = windows.find(label);
    if (it == windows.end()) return;
    GtkWindow* win = it->second.window;
    windows.erase(it);
    events->clear_webview(label);
    gtk_widget_destroy(GTK_WIDGET(win));
  }

  // Builds the parts in the order they depend on each other: script and message handler, the view
  // that uses them, then the window. The page is loaded last, so that the bridge is ready when its
  // document starts.
  void create_main_window() {
    const config::WindowConfig& wc = *context.window;
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    std::string script = bridge_script(secret, wc.label);
    // Together with the top-frame setting, this keeps the script, and the secret inside it, to
    // top-level documents at the application's address.
    const gchar* allow[] = {"tamsket://localhost/*", nullptr};
    WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(ucm, us);
    webkit_user_script_unref(us);
    // The signals below keep the raw pointer; ownership moves to view_hooks at the end without
    // changing the address.
    auto hook = std::make_unique<ViewHook>(ViewHook{this, std::string(wc.label)});
    // Connected before the handler is registered, so no message can arrive without a receiver.
    g_signal_connect(ucm, "script-message-with-reply-received::tamsket", G_CALLBACK(on_script_message), hook.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kMessageHandler, nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_user_agent(settings, std::string(wc.user_agent).c_str());
    webkit_settings_set_enable_developer_extras(settings, wc.devtools);
#ifdef TAMSKET_AUTOMATION_BUILD
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    // The tests read the pages' console messages (errors, refused loads) on standard output.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    const gboolean automation = TRUE;
#else
    const gboolean automation = FALSE;
#endif
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                              ucm, "settings", settings, "is-controlled-by-automation", automation,
                                              nullptr));
    // The view took its own references to both objects when it was made.
    g_object_unref(settings);
    g_object_unref(ucm);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), hook.get());
    g_signal_connect(view, "create", G_CALLBACK(on_create), hook.get());
    g_signal_connect(view, "close", G_CALLBACK(on_close), hook.get());
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), hook.get());
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_gone), hook.get());

    GtkWidget* w = gtk_application_window_new(gapp);
    GtkWindow* win = GTK_WINDOW(w);
    gtk_window_set_title(win, std::string(wc.title).c_str());
    gtk_window_set_default_size(win, wc.width, wc.height);
    GdkGeometry geometry{};
    geometry.min_width = wc.min_width;
    geometry.min_height = wc.min_height;
    gtk_window_set_geometry_hints(win, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(win, wc.resizable);
    gtk_window_set_decorated(win, wc.decorations);
    if (wc.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    const auto& icon = config::window_icon_rgba();
    // The pixbuf does not copy the pixels, so the icon data must stay in place while it is in use.
    // It is 32 by 32 with four bytes a pixel: 128 bytes a row, 4096 in all.
    GdkPixbuf* pix = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
    gtk_window_set_icon(win, pix);
    gtk_window_set_default_icon(pix);
    g_object_unref(pix);
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(view));
    g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), hook.get());
    // Entered before the load starts, so the handlers that look the label up already find the
    // window.
    windows[std::string(wc.label)] = Window{std::string(wc.label), win, view};
    view_hooks.push_back(std::move(hook));
    if (wc.visible) gtk_widget_show_all(w);
    std::string url = fmt::format("{}/{}", config::kAppOrigin, wc.url);
    webkit_web_view_load_uri(view, url.c_str());
  }

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    auto it = impl->windows.find(std::string(config::kMainWindow.label));
    // The session is given the existing main view instead of a new one, or null once that window
    // is closed.
    return it == impl->windows.end() ? nullptr : it->second.webview;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
    webkit_application_info_set_version(info, config::kVersionMajor, config::kVersionMinor, config::kVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
  }

  // Storage is kept under the data folder when there is one; otherwise the session is ephemeral
  // and nothing survives the program. The schemes are registered here, before the main window
  // loads an address that uses one of them.
  void create_web_context() {
    WebKitWebsiteDataManager* manager = nullptr;
    if (auto data = self->app_data_dir()) {
      auto base = *data / std::string(config::kWebDataFolder);
      (void)create_dirs(base);
      manager = webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(), "base-cache-directory",
                                                (base / "cache").c_str(), nullptr);
    } else {
      manager = webkit_website_data_manager_new_ephemeral();
    }
    web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
#ifdef TAMSKET_AUTOMATION_BUILD
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
#endif
    register_schemes();
  }

  // GTK activates the application at its start, and again when a later launch is passed to this
  // running instance. The first time builds everything; later ones just call the single-instance
  // callback, with empty arguments.
  static void on_activate(GApplication*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (impl->started) {
      if (impl->options.single_instance) (*impl->options.single_instance)(*impl->self, {}, {});
      return;
    }
    impl->started = true;
    impl->create_web_context();
    impl->create_main_window();
    if (impl->options.setup) {
      if (auto r = impl->options.setup(*impl->self); !r) {
        std::fprintf(stderr, "Failed to setup app: %s\n", r.error().message.c_str());
        std::fflush(stderr);
        // The quit ends the loop in the normal way, so run still performs the teardown and then
        // returns 1.
        impl->exit_code = 1;
        g_application_quit(G_APPLICATION(impl->gapp));
      }
    }
  }
};

namespace {

// Runs fn on the main loop and waits for its answer (directly when already there).
Result<void> on_loop(std::function<Result<void>()> fn) {
  // Posting and then waiting from the loop's own thread would block the very loop that has to
  // answer.
  if (Shell::on_main_thread()) return fn();
  // Shared with the posted function, which may still run after the caller has given up waiting;
  // the promise must exist then too.
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto answer = done->get_future();
  Shell::post([fn = std::move(fn), done] { done->set_value(fn()); });
  // A failure here means there was no answer within 60 seconds, not that fn was cancelled: it may
  // still run later.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return fail("the window loop did not answer");
  }
  return answer.get();
}

// Lets code on any thread work with windows by label. Creating a window and running a step wait
// for the loop's result, while closing is only queued.
class ShellWindowHost : public WindowHost {
 public:
  explicit ShellWindowHost(Shell::Impl* impl) : impl_(impl) {}
  Result<void> create_window(const std::string& label, const std::string& url, bool visible) override {
    return on_loop([this, label, url, visible] { return impl_->create_code_window(label, url, visible); });
  }
  Result<void> run_on_webview(const std::string& label, std::function<void(void*)> step) override {
    return on_loop([this, label, step = std::move(step)]() -> Result<void> {
      auto it = impl_->windows.find(label);
      if (it == impl_->windows.end() || !it->second.webview) return fail(fmt::format("window not found: {}", label));
      // The pointer is good for this step alone, since the window may close at any time
      // afterwards.
      step(it->second.webview);
      return {};
    });
  }
  Result<void> close_window(const std::string& label) override {
    Shell::post([impl = impl_, label] { impl->close_code_window(label); });
    // Success means that the close was queued, whether or not the label names a window.
    return {};
  }

 private:
  Shell::Impl* impl_;
};

}  // namespace

// Defined here, where Impl is a complete type, as the unique_ptr to it requires.
Shell::Shell() = default;
Shell::~Shell() = default;

namespace {

// A failure before the window loop starts: the program cannot run at all.
int start_failure(std::string_view cause) {
  // A string_view need not end in a null character, so its length is passed along.
  std::fprintf(stderr, "error while running tamsket application: %.*s\n", static_cast<int>(cause.size()),
               cause.data());
  std::fflush(stderr);
  return 101;
}

}  // namespace

// Runs the program from toolkit start to teardown and returns its exit code, or 101 when it fails
// before the loop starts. After a successful restart it does not return at all, because execv
// replaces the process.
int Shell::run(ShellOptions options, AppContext context) {
  choose_painter();  // before any web process starts
  // The executable's path as it is now: a restart after an update must start the file that
  // the package installer put there, not the replaced one that /proc/self/exe still names.
  std::error_code exe_error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", exe_error);
  // The web view's processes end when the program does, once they have written out the
  // page's storage; the teardown leaves them to it.
  descendants::spare_own_helpers("WebKit");
  // Checked before anything starts, so that no display is an error of its own rather than
  // the toolkit's warning and exit.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return start_failure(display && *display ? fmt::format("cannot open display {}", display)
                                             : std::string("cannot open display: DISPLAY is not set"));
  }
  std::unique_ptr<Shell> shell(new Shell());
  shell->impl_ = std::make_unique<Impl>(std::move(context));
  Impl& impl = *shell->impl_;
  impl.self = shell.get();
  impl.options = std::move(options);
  impl.events = std::make_unique<EventHub>(
      [&impl](const std::string& label, std::string& script, std::function<void()> done) {
        auto it = impl.windows.find(label);
        // done is called on this path too, at once, because there is no page to wait for.
        if (it == impl.windows.end() || !it->second.webview) return done();
        // The page is done with a delivery once it has drawn the frame after it, not merely run
        // it: what its listeners render counts too. A hidden page draws no frames; the timer
        // lets it go on, slowly.
        static constexpr std::string_view kAfterFrame =
            "\n;return new Promise(function (r) { var d = false; function f() { if (!d) { d = true; r(); } }"
            " requestAnimationFrame(function () { setTimeout(f, 0); }); setTimeout(f, 250); });";
        // Appended in place: the script is the hub's buffer, copied by the web view before the
        // call returns.
        script += kAfterFrame;
        // The C callback carries a single pointer, so the function goes to the heap; the callback
        // takes it back into a unique_ptr that frees it.
        auto* heap = new std::function<void()>(std::move(done));
        webkit_web_view_call_async_javascript_function(
            it->second.webview, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
              std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
              // A script that fails gives null here, and the delivery still counts as done.
              if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result,
                                                                                       nullptr))
                g_object_unref(v);
              (*fn)();
            },
            heap);
      },
      [](std::function<void()> fn) { Shell::post(std::move(fn)); });
  if (impl.options.commands) impl.dispatcher = std::make_unique<Dispatcher>(*shell, std::move(*impl.options.commands));
  else impl.dispatcher = std::make_unique<Dispatcher>(*shell, CommandTable{});
  // Drawn anew at each start and turned into 64 hex characters, before any window exists to use
  // it.
  auto secret = random_bytes(32);
  if (!secret) return start_failure(secret.error().message);
  impl.secret = to_hex(*secret);

  shell->state().manage<WindowHost>(std::make_shared<ShellWindowHost>(&impl));
  // First in the list, so route_plugin finds it before any plug-in of the same name from the
  // options.
  impl.plugins.push_back(event_plugin());
  for (auto& p : impl.options.plugins) impl.plugins.push_back(std::move(p));
  impl.options.plugins.clear();
  // Setups begin once all these plug-ins are listed, and before the loop or any window exists.
  for (auto& p : impl.plugins) {
    if (p.setup) p.setup(*shell);
  }

  GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
#ifdef TAMSKET_AUTOMATION_BUILD
  flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
#else
  // Without a single-instance callback, each launch is a program of its own. With one, a second
  // launch activates the first instance, and on_activate calls it.
  if (!impl.options.single_instance) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
#endif
  impl.gapp = gtk_application_new(std::string(config::kIdentifier).c_str(), flags);
  g_signal_connect(impl.gapp, "activate", G_CALLBACK(Impl::on_activate), &impl);
  // Registering is where a unique application meets the session bus; a failure there ends
  // the start here with its cause.
  if (GError* error = nullptr; !g_application_register(G_APPLICATION(impl.gapp), nullptr, &error)) {
    std::string cause = error ? error->message : "the application could not be registered";
    if (error) g_error_free(error);
    g_object_unref(impl.gapp);
    return start_failure(cause);
  }
  // A session manager's logout, `kill` and Ctrl+C end the loop like closing the window, so
  // the teardown below runs. A hang-up the program was started ignoring (`nohup`) stays
  // ignored: it was asked to outlive its terminal.
  struct sigaction hangup {};
  // A null new action makes sigaction read the present setting without changing it.
  const bool keep_hangup_ignored = ::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler == SIG_IGN;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    if (signo == SIGHUP && keep_hangup_ignored) continue;
    // GLib runs this callback from the main loop, not inside the signal handler, so it may call
    // GTK freely.
    g_unix_signal_add(
        signo,
        [](gpointer app) -> gboolean {
          g_application_quit(G_APPLICATION(app));
          return G_SOURCE_CONTINUE;
        },
        impl.gapp);
  }
  // Arguments are not the program's: only the program name goes to the application.
  char prog[] = "tamsket";
  char* argv[] = {prog, nullptr};
  int status = g_application_run(G_APPLICATION(impl.gapp), 1, argv);
  impl.events->close();  // no page takes events any more: threads that emit must not wait
  // A non-zero code set by exit or by a failed setup wins; otherwise the loop's own status is
  // returned.
  int code = impl.exit_code != 0 ? impl.exit_code : status;
  // Runs while the shell, its runtime and its resources still exist; the table is cleared only
  // afterwards.
  if (impl.options.teardown) impl.options.teardown(*shell);
  impl.resources.clear();
  // Buffered output must be written now, because execv would discard it.
  std::fflush(stdout);
  std::fflush(stderr);
  if (impl.restart) {
    char prog[] = "tamsket";
    char* args[] = {prog, nullptr};
    // execv returns only on failure, so reaching the next call means this path did not start. If
    // both fail, the program ends with its code.
    if (!exe.empty()) ::execv(exe.c_str(), args);
    // Gone from its place (removed, or never reachable by path): the running image again.
    ::execv("/proc/self/exe", args);
  }
  return code;
}

Result<std::filesystem::path> Shell::app_data_dir() const { return default_app_data_dir(); }
Result<std::filesystem::path> Shell::app_config_dir() const { return default_app_config_dir(); }
void Shell::emit_json(std::string_view event, std::string payload_json) {
  impl_->events->emit(std::string(event), std::move(payload_json));
}
Runtime& Shell::runtime() { return impl_->runtime; }

// Setup runs first, so calls are routed to the plug-in only once it is ready.
void Shell::add_plugin(Plugin plugin) {
  if (plugin.setup) plugin.setup(*this);
  impl_->plugins.push_back(std::move(plugin));
}

ResourceTable& Shell::resources() { return impl_->resources; }

// Returns null when arg is not a channel value, and callers make their own error of that. The
// sender keeps the label and looks the window up at each message, so messages to a closed window
// are dropped.
std::shared_ptr<Channel> Shell::channel(const PluginCall& call, const Json& arg) {
  auto id = Channel::parse(arg);
  if (!id) return nullptr;
  std::string label = call.webview_label;
  Impl* impl = impl_.get();
  return std::make_shared<Channel>(*id, [impl, label](std::string script) {
    Shell::post([impl, label, script = std::move(script)] {
      auto it = impl->windows.find(label);
      if (it == impl->windows.end() || !it->second.webview) return;
      webkit_web_view_evaluate_javascript(it->second.webview, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
    });
  });
}
EventHub& Shell::events() { return *impl_->events; }
const AppContext& Shell::context() const { return impl_->context; }

bool Shell::has_window(const std::string& label) const { return impl_->windows.contains(label); }

// Like the other functions here that take a label, it answers false for an unknown one instead of
// failing.
bool Shell::unminimize(const std::string& label) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  gtk_window_deiconify(it->second.window);
  return true;
}

bool Shell::set_focus(const std::string& label) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  gtk_window_present(it->second.window);
  return true;
}

// Runs fn at once on the calling thread, so it must be called on the main loop.
bool Shell::with_webview(const std::string& label, std::function<void(void*)> fn) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end() || !it->second.webview) return false;
  fn(it->second.webview);
  return true;
}

void* Shell::gtk_window(const std::string& label) const {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.window;
}

// The map is ordered by key, so the labels come out sorted.
std::vector<std::string> Shell::window_labels() const {
  std::vector<std::string> out;
  for (const auto& [label, w] : impl_->windows) out.push_back(label);
  return out;
}

// Queues fn to run once on the main loop, from any thread. Default priority puts it level with
// ordinary events rather than behind them, and functions posted one after another run in that
// order. The destroy callback frees the function object even if the source is removed before it
// runs.
void Shell::post(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Tests who holds the default context now, not a stored thread id. Before the loop runs this can
// be false on the main thread too, so on_loop would then wait for a loop that is not running.
bool Shell::on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// The code is stored at once but the quit is posted, so the caller can finish its work and its
// answer first.
void Shell::exit(int code) {
  impl_->exit_code = code;
  post([this] { g_application_quit(G_APPLICATION(impl_->gapp)); });
}

void Shell::restart() {
  // Just a mark: run starts the program again after the loop has ended and the teardown is done.
  impl_->restart = true;
  post([this] { g_application_quit(G_APPLICATION(impl_->gapp)); });
}

}  // namespace tamsket::shell
