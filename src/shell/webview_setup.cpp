#include "shell/webview_setup.hpp"

#include <string_view>

#include <webkit2/webkit2.h>

#include "context/config.hpp"

namespace tamsket::shell {
namespace {

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!grants_user_media(WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request), webkit_web_view_get_uri(view))) {
    return FALSE;  // the web view's default handling
  }
  webkit_permission_request_allow(request);
  return TRUE;
}

}  // namespace

bool grants_user_media(bool is_user_media_request, const char* page_uri) {
  if (!is_user_media_request || !page_uri) return false;
  std::string_view uri(page_uri);
  auto origin = config::kAppOrigin;
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

void configure_main_webview(void* webview) {
  auto* view = WEBKIT_WEB_VIEW(webview);
  if (WebKitSettings* settings = webkit_web_view_get_settings(view)) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace tamsket::shell
