#pragma once
// What the language back-ends share: running a compiler or a program to its end with its
// output captured (and capped), and turning a finished run into an `ExecutionResult`.
//
// Each back-end is a small value made for one use with the app handle:
//   CLanguage, CppLanguage, JavaLanguage   compile(source, output) and run(program, input)
//   JavaScriptLanguage, PythonLanguage, PythonMLLanguage, PhpLanguage   run(program, input)
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "support/subprocess.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

// Bytes kept of each output stream of one run; a flood beyond it is drained and dropped.
inline constexpr std::size_t kMaxOutputBytes = 8 * 1024 * 1024;
// Appended to a stream's text when it was cut.
inline constexpr std::string_view kTruncationMarker = "\n[output truncated: more than 8 MiB]\n";

// Stream bytes as text: lossy UTF-8, with the marker when the stream was cut.
std::string stream_text(const std::string& bytes, bool truncated);

// Runs a program of a one-shot run to its end, writing the input (absent or empty: none)
// while draining both outputs; it is stopped at the runs' time bound (see one_shot_runs).
Result<subprocess::Output> run_to_end(AppHandle& app, std::vector<std::string> argv,
                                      const std::optional<std::string>& input);

// Runs a compiler: its standard output on exit status 0, else "Compilation failed:\n" and
// its standard error. It has the runs' time bound, ends with the app and with a Stop of
// the run it compiles for (see StopsCompiles).
Result<std::string> run_compiler(AppHandle& app, std::vector<std::string> argv);

// While alive, the compiles this thread runs are registered in `stop` too, so that closing
// it (a Stop of the run being prepared) ends them.
class StopsCompiles {
 public:
  explicit StopsCompiles(subprocess::GroupSet* stop);
  ~StopsCompiles();
  StopsCompiles(const StopsCompiles&) = delete;
  StopsCompiles& operator=(const StopsCompiles&) = delete;

 private:
  subprocess::GroupSet* previous_;
};

// The error of a program (or a compiler: `what`) stopped at its time bound.
std::string time_limit_text(std::chrono::milliseconds limit, std::string_view what = "program");

// Whole milliseconds since `start`, truncated.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

// The common rule: success on exit status 0; output always; error only on failure (then
// also when empty). A program stopped at its time bound failed, with the time-limit text
// before whatever it wrote to its standard error.
ExecutionResult make_result(const subprocess::Output& out, std::chrono::steady_clock::time_point start);

// The whole file as text; fails when it cannot be read or is not UTF-8.
Result<std::string> read_source(const std::filesystem::path& path);
Result<void> write_source(const std::filesystem::path& path, std::string_view text);

}  // namespace tamsket::languages
