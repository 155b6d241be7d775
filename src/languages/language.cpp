/*
 * Launches compilers and programs with capped output and a time bound, and turns what they leave
 * behind into text or an ExecutionResult. Both launchers take the bound and the process groups
 * from one_shot_runs, so a shutdown there reaches their children. A back-end notes a start time,
 * calls run_to_end, then hands the output and that time to make_result; run_compiler judges its
 * own run and returns text or an error.
 */
#include "languages/language.hpp"

#include <fmt/format.h>

#include "languages/one_shot_runs.hpp"
#include "support/fs.hpp"
#include "support/text.hpp"

namespace tamsket::languages {

// The marker is added after the conversion, so a character cut in half at the cap is replaced
// without affecting it.
std::string stream_text(const std::string& bytes, bool truncated) {
  std::string text = lossy_utf8(bytes);
  if (truncated) text += kTruncationMarker;
  return text;
}

Result<subprocess::Output> run_to_end(AppHandle& app, std::vector<std::string> argv,
                                      const std::optional<std::string>& input) {
  // Must stay alive until the run returns, because limits.groups points into this object.
  auto runs = one_shot_runs(app);
  subprocess::Options options;
  options.argv = std::move(argv);
  subprocess::RunLimits limits;
  limits.max_output = kMaxOutputBytes;
  limits.timeout = runs->timeout();
  limits.groups = &runs->groups();
  return subprocess::run(options, input ? std::string_view(*input) : std::string_view(), limits);
}

namespace {
// Kept per thread, so a compile started on another thread does not see this thread's stop set.
thread_local subprocess::GroupSet* t_stop = nullptr;
}

// Remembers the outer set so that nested scopes can restore it; destroy the object on the same
// thread, innermost first.
StopsCompiles::StopsCompiles(subprocess::GroupSet* stop) : previous_(std::exchange(t_stop, stop)) {}
StopsCompiles::~StopsCompiles() { t_stop = previous_; }

Result<std::string> run_compiler(AppHandle& app, std::vector<std::string> argv) {
  auto runs = one_shot_runs(app);
  subprocess::Options options;
  options.argv = std::move(argv);
  options.stdin_mode = subprocess::Stdio::Null;  // compilers read no input
  subprocess::RunLimits limits;
  limits.max_output = kMaxOutputBytes;
  limits.timeout = runs->timeout();
  limits.groups = &runs->groups();
  limits.stop = t_stop;
  auto out = subprocess::run(options, {}, limits);
  if (!out) return std::unexpected(out.error());
  // Tested before the exit status, so a compiler stopped at the bound reports the limit and not a
  // plain failure.
  if (out->timed_out) return fail("Compilation failed:\n" + time_limit_text(out->time_limit, "compiler"));
  if (!out->status.success()) return fail("Compilation failed:\n" + stream_text(out->err, out->err_truncated));
  return stream_text(out->out, out->out_truncated);
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto d = std::chrono::steady_clock::now() - start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

std::string time_limit_text(std::chrono::milliseconds limit, std::string_view what) {
  const auto ms = limit.count();
  // 1000 gives "1 second", 60000 gives "60 seconds" and 1500 stays "1500 ms".
  const std::string span = ms % 1000 == 0 ? fmt::format("{} second{}", ms / 1000, ms == 1000 ? "" : "s")
                                          : fmt::format("{} ms", ms);
  return fmt::format("Time limit exceeded: the {} ran longer than {} and was stopped.", what, span);
}

ExecutionResult make_result(const subprocess::Output& out, std::chrono::steady_clock::time_point start) {
  ExecutionResult r;
  r.execution_time = elapsed_ms(start);
  r.success = out.status.success() && !out.timed_out;
  r.output = stream_text(out.out, out.out_truncated);
  if (out.timed_out) {
    std::string text = time_limit_text(out.time_limit);
    if (!out.err.empty()) text += "\n" + stream_text(out.err, out.err_truncated);
    r.error = std::move(text);
  } else if (!r.success) {
    r.error = stream_text(out.err, out.err_truncated);
  }
  return r;
}

Result<std::string> read_source(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return std::unexpected(text.error());
  if (!is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return text;
}

Result<void> write_source(const std::filesystem::path& path, std::string_view text) {
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return std::unexpected(last_os_error());
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved at once because fclose may overwrite errno. fclose can itself fail while flushing
  // buffered bytes, and then its own errno is reported.
  const int e = errno;
  if (std::fclose(f) != 0 || !ok) return std::unexpected(os_error(ok ? errno : e));
  return {};
}

}  // namespace tamsket::languages
