/*
 * Runs a PHP script and cleans its standard error before handing it back. run looks up the
 * interpreter, sends the script through run_to_end and builds the result itself, because text left
 * on standard error after filtering is reported even when the script succeeds. Only a timed-out
 * run goes through make_result.
 */
#include "languages/php.hpp"

#include <array>

#include "languages/language.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::languages {
namespace {

// Matched case-sensitively anywhere in a line; one hit drops the whole line.
constexpr std::array<std::string_view, 10> kNoise = {
    "Failed loading Zend extension", "Failed loading", "opcache.so", "(dlopen", "(tried:", "(no such file)",
    "(code signature", "not valid for use in process", "Team IDs", "in Unknown on line 0"};

}  // namespace

// Cuts one line per turn off the front of the text. For "a\r\n\nb" the turns see "a" (carriage
// return removed), an empty line that is skipped, and "b", which gives "a\nb" with no line feed at
// the end.
std::string filter_php_warnings(std::string_view text) {
  std::string out;
  bool first = true;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Only a carriage return that is part of a line ending goes; one at the end of an unterminated
    // last line stays.
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    bool noise = false;
    for (auto n : kNoise) noise = noise || line.find(n) != std::string_view::npos;
    if (noise || trim_unicode_whitespace(line).empty()) continue;
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

Result<ExecutionResult> PhpLanguage::run(const std::filesystem::path& program,
                                         const std::optional<std::string>& input) const {
  const auto start = std::chrono::steady_clock::now();
  log::info("[PhpLanguage::run] START - Running PHP script");
  log::debug("[PhpLanguage::run] Script: {}", program.string());
  auto compilers = BundledCompilers::create(app_handle_);
  if (!compilers) return std::unexpected(compilers.error());
  auto php = compilers->get_compiler_path(Language::PHP);
  if (!php) return fail("PHP not found");
  log::info("[PhpLanguage::run] PHP path: {}", php->string());
  log::debug("[PhpLanguage::run] Command: php -n {}", program.string());
  log::debug("[PhpLanguage::run] Waiting for process to complete");
  auto out = run_to_end(app_handle_, {php->string(), "-n", program.string()}, input);
  if (!out) return std::unexpected(out.error());

  // Standard error is not filtered on this path; make_result puts it after the time-limit text.
  if (out->timed_out) return make_result(*out, start);
  ExecutionResult r;
  r.execution_time = elapsed_ms(start);
  r.success = out->status.success();
  r.output = stream_text(out->out, out->out_truncated);
  std::string filtered = filter_php_warnings(stream_text(out->err, out->err_truncated));
  log::debug("[PhpLanguage::run] Execution time: {}ms", r.execution_time);
  log::debug("[PhpLanguage::run] Exit status: {}", subprocess::describe(out->status));
  if (!r.success) {
    log::warn("[PhpLanguage::run] END - Execution failed");
    if (!filtered.empty()) log::error("[PhpLanguage::run] Error: {}", filtered);
    // Set even when filtering left nothing, so a failed run still carries an error.
    r.error = std::move(filtered);
  } else {
    log::info("[PhpLanguage::run] END - Execution successful");
    // A successful run gets an error text only if something other than noise remains, such as a
    // warning.
    if (!trim_unicode_whitespace(filtered).empty()) r.error = std::move(filtered);
  }
  return r;
}

}  // namespace tamsket::languages
