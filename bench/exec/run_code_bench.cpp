// run_code through the dispatcher against compiling and running the same source directly
// from a shell script. Compare the two timings of each language: the overhead ratio is
// run_code / direct (aim: at most 1.15).
#include <cstdlib>
#include <filesystem>
#include <future>

#include <benchmark/benchmark.h>

#include "common/bench_util.hpp"

#include "harness/headless_app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/services.hpp"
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

void run_code(benchmark::State& state, const std::string& language, const std::string& code) {
  auto& f = fixture();
  for (auto _ : state) {
    auto r = f.call(language, code);
    if (!r) state.SkipWithError(r.error().c_str());
  }
}

void direct(benchmark::State& state, const std::string& script, const std::string& file, const std::string& code) {
  auto& f = fixture();
  const fs::path dir = f.root / "direct";
  fs::create_directories(dir);
  for (auto _ : state) {
    (void)atomic_write(dir / file, code);
    // The same executables run_code finds in the installed toolchains.
    const fs::path tools = f.root / "data" / "bundled-compilers";
    auto out = subprocess::run(subprocess::Options{
        .argv = {"/bin/sh", "-c", script, "sh", dir.string(), (tools / "gcc/llvm/bin/clang").string(),
                 (tools / "python/python/bin/python3").string()}});
    if (!out || !out->status.success()) state.SkipWithError("direct run failed");
  }
}

void BM_RunCodeC(benchmark::State& s) { run_code(s, "c", kC); }
void BM_DirectC(benchmark::State& s) {
  direct(s, "cd \"$1\" && \"$2\" hello.c -o hello && ./hello && rm -f hello hello.c", "hello.c", kC);
}
void BM_RunCodePython(benchmark::State& s) { run_code(s, "python", kPython); }
void BM_DirectPython(benchmark::State& s) {
  direct(s, "cd \"$1\" && \"$3\" hello.py && rm -f hello.py", "hello.py", kPython);
}

BENCHMARK(BM_RunCodeC)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DirectC)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RunCodePython)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DirectPython)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return tamsket::bench::run_with_ratios(argc, argv,
                                         {{"BM_RunCodeC", "BM_DirectC", "run_code c / direct", 1.15},
                                          {"BM_RunCodePython", "BM_DirectPython", "run_code python / direct", 1.15}});
}
