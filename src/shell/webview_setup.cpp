/*
 * Ties web view permission requests to an origin check and picks the painter through an
 * environment variable. Each request passes through grants_user_media, which looks only at the
 * request kind and the page URI; a refusal leaves the decision to WebKit. choose_painter changes
 * the process environment, which child processes inherit when they start.
 */
#include "shell/webview_setup.hpp"

#include <cstdlib>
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

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool paints_on_cpu(const std::filesystem::path& dri_dir, const char* user_choice) {
  if (user_choice) return false;
  std::error_code ec;
  // A directory that can't be read sets ec, which ends the loop and counts as having no device
  // node.
  for (auto it = std::filesystem::directory_iterator(dri_dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return false;
  }
  return true;
}

void choose_painter() {
  if (paints_on_cpu("/dev/dri", std::getenv(kCpuPainting))) ::setenv(kCpuPainting, "1", 0);
}

void configure_main_webview(void* webview) {
  auto* view = WEBKIT_WEB_VIEW(webview);
  if (WebKitSettings* settings = webkit_web_view_get_settings(view)) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace tamsket::shell
