/*
 * Turns HTML text into PDF bytes by way of a hidden-file round trip: the HTML goes into a private
 * temporary folder, a window loads it by file URL, and after a fixed wait a configurable step runs
 * on its webview. The step reports through shared slots, one for bytes and one for a failure text,
 * each read under its own mutex. Empty bytes mean failure; otherwise the bytes go to the requested
 * path and a small JSON result is returned. Scope guards close the window first and then delete
 * the temporary file and folder.
 */
#include "modules/pdf_render.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "support/fs.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

constexpr std::string_view kNotOnLinux = "PDF generation not yet implemented for Linux";

long long unix_seconds() { return static_cast<long long>(std::time(nullptr)); }

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Lossy conversion replaces malformed sequences, so text that comes back unchanged had none.
bool valid_utf8(std::string_view s) { return lossy_utf8(s) == s; }

// Takes ownership of fd and closes it even when the write failed. A write error wins over a close
// error, and an interrupted close is not counted as a failure.
Result<void> write_and_close(int fd, std::string_view data) {
  auto written = write_all(fd, data);
  if (::close(fd) != 0 && errno != EINTR && written) return std::unexpected(last_os_error());
  return written;
}

// Writes `data` into a new file; nothing is followed and nothing existing is reused.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(last_os_error());
  return write_and_close(fd, data);
}

// Unlike write_new_file, this replaces the content of an existing file; mode 0644 applies only
// when the file is created.
Result<void> write_whole_file(const std::filesystem::path& path, const std::vector<unsigned char>& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(last_os_error());
  return write_and_close(fd, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// The private folder and its one file; removed on every path out.
struct TempHtml {
  std::filesystem::path folder, file;
  // The file must go first, because rmdir removes only an empty folder. Empty paths mark what was
  // never created.
  ~TempHtml() {
    if (!file.empty()) ::unlink(file.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
  }
};

}  // namespace

// Leaves the bytes empty, so generate_pdf returns this text as its error when this is the
// configured step.
void pdf_webview_step(PdfSlots& slots) {
  std::lock_guard lock(slots.failure_mutex);
  slots.failure = std::string(kNotOnLinux);
}

PdfSettings default_pdf_settings() {
  PdfSettings s;
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  s.temp_root = tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
  return s;
}

std::string quoted_path(std::string_view path) { return debug_quoted(path); }

// Works byte by byte: a space (0x20) becomes %20, and é (C3 A9 in UTF-8) becomes %C3%A9. '%', '?'
// and '#' are escaped too, so they stay part of the path.
std::string file_url(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    bool keep = std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::expected<OrderedJson, std::string> generate_pdf(WindowHost* host, const PdfRequest& request,
                                                     const PdfSettings& settings) {
  print_line("📄 [PDF] Generating PDF from HTML...");

  // Sound form of the temporary file: a private folder, the file made exclusively inside it.
  TempHtml temp;
  {
    std::string pattern = (settings.temp_root / "tamsket-pdf-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) return std::unexpected(fmt::format("Failed to write HTML file: {}", last_os_error().message));
    temp.folder = pattern;
    auto file = temp.folder / fmt::format("pdf_{}.html", unix_seconds());
    // temp.file is still unset here, so a partly written file has to be unlinked by hand or the
    // folder could not be removed.
    if (auto w = write_new_file(file, request.html); !w) {
      ::unlink(file.c_str());
      return std::unexpected(fmt::format("Failed to write HTML file: {}", w.error().message));
    }
    temp.file = file;
  }
  const std::string path_text = temp.file.string();
  print_line(fmt::format("📄 [PDF] HTML written to: {}", quoted_path(path_text)));

  const std::string label = fmt::format("pdf-generator-{}", unix_seconds());
  if (!valid_utf8(path_text)) {
    return std::unexpected(fmt::format("Failed to create window: the HTML file's path is not valid UTF-8: {}",
                                       lossy_utf8(path_text)));
  }
  const std::string url = file_url(path_text);
  if (!host) return std::unexpected(std::string("Failed to create window: this application has no windows"));
  if (auto made = host->create_window(label, url, false); !made) {
    return std::unexpected(fmt::format("Failed to create window: {}", made.error().message));
  }
  // From here on the window is closed on every path out.
  struct CloseWindow {
    WindowHost* host;
    const std::string& label;
    // label is held by reference and must outlive this guard. Being declared after temp, the guard
    // runs before the HTML file is deleted.
    ~CloseWindow() { (void)host->close_window(label); }
  } close_window{host, label};

  std::this_thread::sleep_for(settings.load_wait);  // the page loads meanwhile

  auto slots = std::make_shared<PdfSlots>();
  // The closure holds its own share of the slots and a copy of the step, so neither depends on
  // this function's locals.
  if (auto ran = host->run_on_webview(label, [slots, step = settings.step](void*) { step(*slots); }); !ran) {
    return std::unexpected(fmt::format("Failed to generate PDF: {}", ran.error().message));
  }
  std::vector<unsigned char> bytes;
  {
    std::lock_guard lock(slots->bytes_mutex);
    bytes = std::move(slots->bytes);
  }
  // The failure text is consulted only when there are no bytes; a step that set neither gets the
  // general message.
  if (bytes.empty()) {
    std::lock_guard lock(slots->failure_mutex);
    return std::unexpected(slots->failure.empty() ? std::string("Failed to generate PDF") : slots->failure);
  }
  OrderedJson out;
  out["success"] = true;
  if (request.file_path) {
    if (auto w = write_whole_file(*request.file_path, bytes); !w) {
      return std::unexpected(fmt::format("Failed to write PDF file: {}", w.error().message));
    }
    print_line(fmt::format("✅ [PDF] PDF saved at: {}", quoted_path(*request.file_path)));
    out["file_path"] = lossy_utf8(*request.file_path);
  } else {
    out["file_path"] = nullptr;
  }
  out["error"] = nullptr;
  return out;
}

}  // namespace tamsket
