// bench_bare_webview FILE: a bare WebKitGTK window of the same WebKit build as the program,
// with nothing of ours in between: a "bare" scheme registered secure and CORS-enabled like
// the app scheme (bare://localhost/index.html is a tiny page, bare://localhost/big.bin is
// FILE served from memory) and a script message handler "bench" with reply that answers at
// once. Automation is allowed so that the benchmark drives it like the program. It paints
// as the program does (on the CPU where there is no GPU device).
//
// The message "flood BYTES BATCH FRAME" starts the ceiling of output into a page: BYTES of
// program-output events of 8 KiB, as the program's event scripts carry them, in scripts of
// about BATCH bytes, each sent once the page has run the one before (and, FRAME 1, drawn
// the frame after it, as the program waits). window.__bareFlood counts them in the page.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/webview_setup.hpp"

namespace {

std::string g_big;
const char kPage[] = "<!doctype html><html><head><title>bare</title></head><body><p>bare</p></body></html>";
GtkWidget* g_window = nullptr;
WebKitWebView* g_view = nullptr;

void on_scheme(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  GBytes* bytes = path == "/big.bin" ? g_bytes_new_static(g_big.data(), g_big.size())
                                     : g_bytes_new_static(kPage, sizeof kPage - 1);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response,
                                              path == "/big.bin" ? "application/octet-stream" : "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The same wait for the next frame as the program's deliveries.
constexpr char kAfterFrame[] =
    "\n;return new Promise(function (r) { var d = false; function f() { if (!d) { d = true; r(); } }"
    " requestAnimationFrame(function () { setTimeout(f, 0); }); setTimeout(f, 250); });";

struct Flood {
  std::size_t left = 0, batch = 0;
  std::size_t per_event = 0;  // characters of output one event carries
  bool frame = true;
  std::string event;  // one event of the batch, its handler first
};
Flood g_flood;

void send_flood();

void on_flood_script_done(GObject* view, GAsyncResult* result, gpointer) {
  if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(v);
  send_flood();
}

void send_flood() {
  if (g_flood.left == 0) {
    const char done[] = "window.__bareFlood.done = true;";
    webkit_web_view_evaluate_javascript(g_view, done, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  std::string body = "window.__bareFlood.eat([";
  std::size_t events = 0;
  while (g_flood.left > 0 && (events == 0 || body.size() + g_flood.event.size() <= g_flood.batch)) {
    if (events++) body += ',';
    body += g_flood.event;
    g_flood.left -= std::min(g_flood.left, g_flood.per_event);
  }
  body += "]);";
  if (g_flood.frame) body += kAfterFrame;
  webkit_web_view_call_async_javascript_function(g_view, body.data(), static_cast<gssize>(body.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_flood_script_done, nullptr);
}

void start_flood(std::size_t bytes, std::size_t batch, bool frame) {
  // 8 KiB of "abcdefghij" lines, as one read of the program's output pipe makes them.
  std::string data;
  g_flood.per_event = 0;
  while (g_flood.per_event + 81 <= 8192) {
    data += "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\\n";
    g_flood.per_event += 81;
  }
  g_flood.event = "1,{\"event\":\"process-output\",\"id\":1,\"payload\":{\"session_id\":\"bare\",\"output_type\":"
                  "\"stdout\",\"data\":\"" + data + "\"}}";
  g_flood.left = bytes;
  g_flood.batch = batch;
  g_flood.frame = frame;
  const char setup[] =
      "window.__bareFlood = {bytes: 0, t0: performance.now(), last: 0, done: false,"
      " eat(list) { for (let i = 0; i + 1 < list.length; i += 2) this.bytes += list[i + 1].payload.data.length;"
      " this.last = performance.now(); }};";
  webkit_web_view_evaluate_javascript(g_view, setup, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  send_flood();
}

// A JSON array of [n, "row", 2n] rows, padded with spaces to exactly `chars` characters.
std::string rows_text(std::size_t chars) {
  std::string out = "[";
  for (int i = 0;; ++i) {
    std::string row = (i ? ",[" : "[") + std::to_string(i) + ",\"row\"," + std::to_string(i * 2) + "]";
    if (out.size() + row.size() + 1 > chars) break;
    out += row;
  }
  out += ']';
  if (out.size() < chars) out.insert(out.size() - 1, chars - out.size(), ' ');
  return out;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  std::string answer_text = "linux";
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    std::size_t bytes = 0, batch = 0;
    int frame = 1;
    if (std::sscanf(text, "flood %zu %zu %d", &bytes, &batch, &frame) == 3) start_flood(bytes, batch, frame != 0);
    if (std::sscanf(text, "reply %zu", &bytes) == 1) answer_text = rows_text(bytes);
    g_free(text);
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), answer_text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer) { return g_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), nullptr);
}

void on_close(WebKitWebView*, gpointer) { gtk_widget_destroy(g_window); }

}  // namespace

int main(int argc, char** argv) {
  tamsket::shell::choose_painter();  // before any web process starts, as in the program
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;  // --automation and the like
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    g_big = all.str();
  }

  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  webkit_web_context_register_uri_scheme(context, "bare", on_scheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bench", nullptr);
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm,
                                        "is-controlled-by-automation", TRUE, nullptr));
  g_object_unref(ucm);
  g_signal_connect(g_view, "close", G_CALLBACK(on_close), nullptr);

  g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(g_window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(g_window), 1400, 900);
  g_signal_connect(g_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(g_window), GTK_WIDGET(g_view));
  gtk_widget_show_all(g_window);
  webkit_web_view_load_uri(g_view, "bare://localhost/index.html");
  gtk_main();
  return 0;
}
