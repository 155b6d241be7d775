// run_code through the dispatcher against compiling and running the same source directly
// from a shell script, the two taking turns. Prints the medians and the overhead ratio
// run_code / direct of each language (aim: at most 1.05).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <filesystem>
#include <future>


#include "common/bench_util.hpp"

#include "harness/headless_app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/services.hpp"
#include "support/descendants.hpp"
#include "support/fs.hpp"
#include "support/subprocess.hpp"

namespace {

using namespace tamsket;
namespace fs = std::filesystem;

const std::string kC = "#include <stdio.h>\nint main(void) { printf(\"hello\\n\"); return 0; }\n";
const std::string kPython = "print('hello')\n";

struct Fixture {
  fs::path root = fs::temp_directory_path() / ("tamsket-bench-" + std::to_string(::getpid()));
  std::unique_ptr<HeadlessApp> app;
  std::unique_ptr<Dispatcher> dispatcher;

  Fixture() {
    fs::create_directories(root / "data");
    subprocess::Options o{.argv = {TAMSKET_FAKE_TOOLCHAINS_TOOL, "--data", (root / "data").string()}};
    o.stdin_mode = subprocess::Stdio::Null;
    (void)subprocess::run(o);
    app = std::make_unique<HeadlessApp>(root / "data", root / "config");
    (void)setup_services(*app);
    dispatcher = std::make_unique<Dispatcher>(*app, make_command_table());
  }
  ~Fixture() {
    dispatcher.reset();
    app.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  CommandResult call(const std::string& language, const std::string& code) {
    std::promise<CommandResult> p;
    auto f = p.get_future();
    invoke_command(*dispatcher, CommandCall{"run_code", Json{{"language", language}, {"code", code}},
                                            [&p](CommandResult r) { p.set_value(std::move(r)); }});
    return f.get();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double run_code_ms(Fixture& f, const std::string& language, const std::string& code) {
  auto t0 = std::chrono::steady_clock::now();
  auto r = f.call(language, code);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!r) {
    fmt::print(stderr, "run_code {} failed: {}\n", language, r.error());
    std::exit(1);
  }
  return ms;
}

// What a shell user would do: write the file (no syncing: run_code does not sync its source
// either), compile and run it, then delete what it made.
double direct_ms(Fixture& f, const std::string& script, const std::vector<std::string>& made, const std::string& code) {
  const fs::path dir = f.root / "direct";
  fs::create_directories(dir);
  auto t0 = std::chrono::steady_clock::now();
  { std::ofstream(dir / made.front(), std::ios::binary) << code; }
  // The same executables run_code finds in the installed toolchains.
  const fs::path tools = f.root / "data" / "bundled-compilers";
  auto out = subprocess::run(subprocess::Options{
      .argv = {"/bin/sh", "-c", script, "sh", dir.string(), (tools / "gcc/llvm/bin/clang").string(),
               (tools / "python/python/bin/python3").string()}});
  std::error_code ec;
  for (const auto& name : made) fs::remove(dir / name, ec);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!out || !out->status.success()) {
    fmt::print(stderr, "direct run failed\n");
    std::exit(1);
  }
  return ms;
}

struct Case {
  std::string language, code, script;
  std::vector<std::string> made;
};

constexpr int kRuns = 15;
constexpr int kWarmup = 2;

}  // namespace

// Subject and reference take turns run by run, so that the machine's load falls on both alike.
int main() {
  // As the program does before its first thread: runs are then held as they are there (each
  // in a cgroup of its own where the system gives one, with its guardians).
  if (auto charged = descendants::take_charge(); !charged)
    fmt::print(stderr, "runs are not held as in the program: {}\n", charged.error().message);
  auto& f = fixture();
  const Case cases[] = {
      {"c", kC, "cd \"$1\" && \"$2\" hello.c -o hello && ./hello", {"hello.c", "hello"}},
      {"python", kPython, "cd \"$1\" && \"$3\" hello.py", {"hello.py"}},
  };
  for (const auto& c : cases) {
    std::vector<double> subject, reference;
    for (int i = 0; i < kWarmup + kRuns; ++i) {
      double s = run_code_ms(f, c.language, c.code);
      double r = direct_ms(f, c.script, c.made, c.code);
      if (i < kWarmup) continue;
      subject.push_back(s);
      reference.push_back(r);
    }
    const double sm = bench::percentile(subject, 0.5), rm = bench::percentile(reference, 0.5);
    fmt::print("run_code {} (median of {}): {:.1f} ms; compiling and running directly: {:.1f} ms; ratio {:.2f}x\n",
               c.language, kRuns, sm, rm, sm / rm);
  }
  return 0;
}
