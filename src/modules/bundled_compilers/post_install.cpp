// Post-install configuration: PHP's ini file, pip and the machine-learning packages.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/http.hpp"
#include "support/log.hpp"
#include "support/subprocess.hpp"
#include "support/text.hpp"

namespace tamsket {

namespace fs = std::filesystem;

// Written out unchanged by configure_php(). A leading semicolon makes an ini line a comment, so
// the opcache line loads nothing.
const std::string_view BundledCompilers::kPhpIni =
    "; Minimal PHP configuration\n"
    "; Disable extensions that may not be present or cause warnings\n"
    "display_errors = On\n"
    "display_startup_errors = Off\n"
    "error_reporting = E_ALL & ~E_DEPRECATED & ~E_STRICT & ~E_NOTICE\n"
    "log_errors = On\n"
    "\n"
    "; Disable opcache and other extensions that may not be bundled\n"
    "; zend_extension = opcache.so (commented out to prevent loading errors)\n";

namespace {

// Writes in place: an existing file is emptied on opening but keeps its owner and mode, and 0666,
// less the umask, applies only to a newly created one.
Result<void> write_whole(const fs::path& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  Result<void> r;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    // A signal arrived before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // A zero return sets no errno and would loop for ever if retried, so it is reported as an I/O
    // error.
    if (n <= 0) {
      r = std::unexpected(n < 0 ? last_os_error() : os_error(EIO));
      break;
    }
    // A write may be short: if 4 of 10 bytes were taken, the next round starts at the fifth.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // The descriptor is closed on every path from the loop, but a close error is reported only when
  // no write error came first.
  if (::close(fd) < 0 && r) r = std::unexpected(last_os_error());
  return r;
}

// The result is a view into the caller's text and lives no longer than it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n' ||
                        s.front() == '\f' || s.front() == '\v'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                        s.back() == '\f' || s.back() == '\v'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// Best effort: every failure is logged and none reaches the caller.
void BundledCompilers::configure_php() const {
  const fs::path php = compilers_dir_ / "php";
  std::error_code ec;
  if (!fs::exists(php, ec)) {
    log::warn("[configure_php] PHP directory not found, skipping configuration");
    return;
  }
  // Tried in order, and the first that can be written ends the search. A php.ini already there is
  // overwritten.
  for (const auto& candidate : {php / "php.ini", php / "etc" / "php.ini", php / "lib" / "php.ini"}) {
    fs::create_directories(candidate.parent_path(), ec);
    if (ec) continue;
    if (auto w = write_whole(candidate, kPhpIni); !w) {
      log::debug("[configure_php] Could not write to {}: {}", candidate.string(), w.error().message);
      continue;
    }
    log::info("[configure_php] Created php.ini at: {}", candidate.string());
    return;
  }
  log::warn("[configure_php] Could not create php.ini, using -n flag fallback");
}

// Makes sure the text has an active "import site" line, uncommenting one in place or appending it.
// Lines are rejoined with plain newlines and no final one: "a\r\n#import site\r\n" becomes
// "a\nimport site", and empty input becomes just "import site".
std::string BundledCompilers::enable_site_import(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // A carriage return counts as part of the line ending only when a newline follows it.
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  bool present = false;
  for (auto& line : lines) {
    // This view points into the line, so it must not be read after the line is assigned below.
    const auto t = trim(line);
    if (t == "#import site") {
      line = "import site";
      present = true;
    } else if (t == "import site") {
      present = true;
    }
  }
  if (!present) lines.emplace_back("import site");
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Problems with the path file, the bootstrap script or starting it are returned and end the
// install. A missing Python binary, a bootstrap run that exits badly, and package or check
// failures are only logged, and the result is still success.
Result<void> BundledCompilers::install_python_ml_libraries(Language language) const {
  const auto& post = settings_->post_install;
  auto python = get_compiler_path(language);
  if (!python) {
    log::warn("[install_python_ml_libraries] Python binary not found, skipping ML libraries installation");
    return {};
  }
  const fs::path dir = python->parent_path();
  if (dir.empty()) return fail("Failed to get Python directory");

  const fs::path pth = dir / "python311._pth";
  std::error_code ec;
  // When a _pth file is present, Python skips the site module unless the file imports it, and
  // packages pip puts in site-packages would not be found.
  if (fs::exists(pth, ec)) {
    auto text = read_file(pth);
    if (!text) {
      // Never rewrite a file we could not read: its lines would be lost.
      log::warn("[install_python_ml_libraries] Could not read {}: {}", pth.string(), text.error().message);
    } else if (auto w = write_whole(pth, enable_site_import(*text)); !w) {
      return std::unexpected(w.error());
    }
  }

  emit_progress("Installing pip package manager...");
  if (post.get_pip_sha256.empty()) return fail("No pinned SHA-256 digest for get-pip.py; the bootstrap script is not run");
  const fs::path script = downloads_dir_ / "get-pip.py";
  std::string body;
  bool found = false;
  // A script left by an earlier install saves the download but goes through the same digest check.
  if (fs::exists(script, ec)) {
    auto text = read_file(script);
    if (!text) return std::unexpected(text.error());
    body = std::move(*text);
    found = true;
  } else {
    HttpSettings hs;
    hs.timeout_ms = post.bootstrap_timeout_ms;
    hs.ca_file = post.ca_file;
    hs.max_body_bytes = 64ull * 1024 * 1024;
    auto response = HttpClient(hs).get(HttpRequest{post.get_pip_url, {}, false});
    if (!response) {
      Error e = response.error();
      e.network = true;
      return std::unexpected(e);
    }
    body = std::move(response->body);
  }
  const std::string digest = sha256_hex(body);
  // An exact text comparison, so the pinned digest must use the letter case sha256_hex() produces.
  if (digest != post.get_pip_sha256) {
    // Removing the stored copy makes the next install download it afresh instead of failing on it
    // again.
    if (found) fs::remove(script, ec);
    return fail(fmt::format("get-pip.py failed its digest check (expected {}, got {}); it was not run",
                            post.get_pip_sha256, digest));
  }
  // Saved only once the digest has matched.
  if (!found) {
    if (auto w = atomic_write(script, body); !w) return std::unexpected(w.error());
  }

  // Puts the interpreter in front of the arguments, so {"-m", "pip"} runs as python -m pip. With
  // null standard input, a child that asks a question reads end of file instead of waiting.
  auto run_python = [&](std::vector<std::string> args) {
    args.insert(args.begin(), python->string());
    subprocess::Options o{.argv = std::move(args)};
    o.stdin_mode = subprocess::Stdio::Null;
    // Each step is a run of its own: held whole, and ended with the app however it ends.
    o.new_process_group = true;
    return subprocess::run(o, {}, {.timeout = post.step_timeout});
  };
  // Judges only a child that was started; a failed start has no Output and is handled by each
  // caller.
  auto ok = [](const subprocess::Output& out) { return out.status.success() && !out.timed_out; };

  auto boot = run_python({script.string()});
  if (!boot) return fail("Failed to install pip: " + boot.error().message);
  log::info("[install_python_ml_libraries] get-pip.py stdout: {}", lossy_utf8(boot->out));
  if (!boot->err.empty()) log::info("[install_python_ml_libraries] get-pip.py stderr: {}", lossy_utf8(boot->err));
  if (!ok(*boot)) log::warn("[install_python_ml_libraries] pip installation completed with warnings");

  (void)run_python({"-m", "pip", "install", "--upgrade", "pip"});

  // One pip run per package, so a failure doesn't keep the later ones from being installed.
  for (const auto& package : post.packages) {
    emit_progress(fmt::format("Installing {}...", package));
    auto out = run_python({"-m", "pip", "install", "--no-warn-script-location", package});
    if (!out) {
      log::error("[install_python_ml_libraries] Error installing {}: {}", package, out.error().message);
    } else if (ok(*out)) {
      emit_progress(fmt::format("✓ {} installed", package));
    } else {
      log::warn("[install_python_ml_libraries] Failed to install {}", package);
      log::warn("[install_python_ml_libraries] stdout: {}", lossy_utf8(out->out));
      log::warn("[install_python_ml_libraries] stderr: {}", lossy_utf8(out->err));
    }
  }

  // The check's outcome goes to the log only.
  auto check = run_python({"-c", post.import_check});
  if (!check) log::error("[install_python_ml_libraries] ❌ Verification error: {}", check.error().message);
  else if (ok(*check)) log::info("[install_python_ml_libraries] ✓ Verification successful: {}", lossy_utf8(check->out));
  else log::error("[install_python_ml_libraries] ❌ Verification failed: {}", lossy_utf8(check->err));
  return {};
}

}  // namespace tamsket
