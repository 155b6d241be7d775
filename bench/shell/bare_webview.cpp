// bench_bare_webview FILE: a bare WebKitGTK window of the same WebKit build as the program,
// with nothing of ours in between: a "bare" scheme registered secure and CORS-enabled like
// the app scheme (bare://localhost/index.html is a tiny page, bare://localhost/big.bin is
// FILE served from memory) and a script message handler "bench" with reply that answers at
// once. Automation is allowed so that the benchmark drives it like the program.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <webkit2/webkit2.h>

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

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "linux");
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
