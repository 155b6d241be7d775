#pragma once
// The main web view's configuration from the set-up hook: media streams on, and camera and
// microphone requests of the application's own pages granted.
namespace tamsket::shell {

// `webview` is a WebKitWebView*.
void configure_main_webview(void* webview);

// Whether a permission request is granted here: user media from an application page only.
bool grants_user_media(bool is_user_media_request, const char* page_uri);

}  // namespace tamsket::shell
