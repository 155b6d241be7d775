#pragma once
// The main web view's configuration from the set-up hook: media streams on, and camera and
// microphone requests of the application's own pages granted. Also the painter the web
// views use, chosen before the first one starts.
#include <filesystem>

namespace tamsket::shell {

// `webview` is a WebKitWebView*.
void configure_main_webview(void* webview);

// Whether a permission request is granted here: user media from an application page only.
bool grants_user_media(bool is_user_media_request, const char* page_uri);

// Without a GPU device node under `dri_dir`, GL is emulated on the CPU, and the web view
// paints its layers sooner and in less memory with its own CPU painter than through that
// emulation (shaders compiled on the CPU before the first frame). `user_choice` is the
// painter variable as the user set it (null when unset): a choice of theirs stands.
bool paints_on_cpu(const std::filesystem::path& dri_dir, const char* user_choice);

// Applies paints_on_cpu to this process (and so to the web processes it starts).
void choose_painter();

}  // namespace tamsket::shell
