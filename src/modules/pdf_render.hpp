#pragma once
// HTML to PDF through a hidden window of the shell. The web view of this platform offers no
// PDF step, so a run ends with the step's failure text after its preparations.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/window_host.hpp"
#include "support/json.hpp"

namespace tamsket {

// What the web-view step hands back, each behind its own lock.
struct PdfSlots {
  std::mutex bytes_mutex;
  std::vector<unsigned char> bytes;
  std::mutex failure_mutex;
  std::string failure;
};

// The web-view step of this platform: it records why no PDF can be made.
void pdf_webview_step(PdfSlots& slots);

struct PdfRequest {
  std::string html;
  std::optional<std::string> file_path;
};

struct PdfSettings {
  std::filesystem::path temp_root;  // TMPDIR, else /tmp
  std::chrono::milliseconds load_wait{2000};
  std::function<void(PdfSlots&)> step = pdf_webview_step;
};
PdfSettings default_pdf_settings();

// The path in quoted form: double quotes, with backslashes, quotes and control characters escaped.
std::string quoted_path(std::string_view path);
// "file://" + the path with the characters a URL cannot hold percent-encoded.
std::string file_url(std::string_view path);

// The whole run; prints its "📄 [PDF]" lines to standard output. On success the compact
// {"success", "file_path", "error"} object; otherwise the error text.
std::expected<OrderedJson, std::string> generate_pdf(WindowHost* host, const PdfRequest& request,
                                                     const PdfSettings& settings = default_pdf_settings());

}  // namespace tamsket
