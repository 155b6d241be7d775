// tamsket-harness: runs program commands through the real dispatcher without a window.
//   tamsket-harness [--data DIR] [--config DIR] [--probe URL] [--lab-ca FILE] [--run-timeout MS] COMMAND [JSON]
//   tamsket-harness [--data DIR] [--config DIR] -        (script on stdin, see below)
// --lab-ca: the CA bundle lab downloads trust (a test server's own CA) instead of the system's.
// --run-timeout MS: the time bound of one-shot runs (the program's is 60 s).
// Prints "event NAME JSON" for each event, then "ok JSON" or "err TEXT".
// Script lines: "COMMAND [JSON]" runs one command and waits for its answer;
// "sleep MS" waits; "wait-event NAME [COUNT]" waits until COUNT (default 1) events of NAME arrived in all.
// "tamsket-harness record TYPE compact|value JSON" reads JSON as a test record and prints it
// back in either written form.
// SIGTERM, SIGINT and SIGHUP end it through the program's teardown (exit status 128 + the
// signal); like the program, it leaves nothing it started running, even when killed.
// Test tool only; never installed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "harness/headless_app.hpp"
#include "languages/one_shot_runs.hpp"
#include "lib/dispatcher.hpp"
#include "lib/services.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "modules/online_tests/test_fetch.hpp"
#include "modules/online_tests/test_records.hpp"
#include "support/descendants.hpp"

using namespace tamsket;

namespace {

std::mutex g_out;
std::mutex g_events_mutex;
std::condition_variable g_events_cv;
std::map<std::string, long> g_event_counts;

void print_line(const std::string& line) {
  std::lock_guard lock(g_out);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: tamsket-harness [--data DIR] [--config DIR] COMMAND [JSON]\n"
                       "       tamsket-harness [--data DIR] [--config DIR] -   (script on stdin)\n");
  return 2;
}

// Runs one command; true when it answered ok.
bool run_one(Dispatcher& dispatcher, const std::string& name, const std::string& json_text) {
  std::optional<Json> args;
  auto parsed = parse_json(json_text.empty() ? "{}" : json_text);
  if (!parsed) {
    print_line("err harness: arguments are not JSON: " + parsed.error().message);
    return false;
  }
  args = std::move(*parsed);
  std::promise<CommandResult> answer;
  auto fut = answer.get_future();
  auto shared = std::make_shared<std::promise<CommandResult>>(std::move(answer));
  invoke_command(dispatcher, CommandCall{name, std::move(args), [shared](CommandResult r) {
                                           shared->set_value(std::move(r));
                                         }});
  auto result = fut.get();
  if (result) {
    print_line("ok " + *result);
    return true;
  }
  print_line("err " + result.error());
  return false;
}

// "record TYPE compact|value JSON": reads JSON as a test record and prints it back.
int run_record(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "compact" && std::string(argv[1]) != "value")) {
    std::fprintf(stderr, "usage: tamsket-harness record TYPE compact|value JSON\n");
    return 2;
  }
  auto out = online_tests::rewrite_record(argv[0], argv[2], std::string(argv[1]) == "value");
  print_line(out ? "ok " + *out : "err " + out.error().message);
  return out ? 0 : 1;
}

// The teardown, once: from the end of the script or from a signal, whichever comes first.
std::mutex g_teardown;
std::atomic<HeadlessApp*> g_app{nullptr};

[[noreturn]] void tear_down_and_exit(int code) {
  g_teardown.lock();  // never unlocked: the process ends here
  if (HeadlessApp* app = g_app.load()) shutdown_services(*app);
  std::fflush(stdout);
  std::_Exit(code);
}

// SIGTERM, SIGINT and SIGHUP end the harness as they end the program: through the teardown.
// They are blocked before the first thread starts, so in every thread, and taken by one;
// children start with them unblocked.
sigset_t stop_signals() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signo);
  return stops;
}

void take_stop_signals(sigset_t stops) {
  std::thread([stops] {
    int signo = 0;
    while (sigwait(&stops, &signo) != 0) {
    }
    tear_down_and_exit(128 + signo);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const sigset_t stops = stop_signals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Before the first thread: the guardian is a fork of this process.
  if (auto charged = descendants::take_charge(); !charged)
    std::fprintf(stderr, "tamsket-harness: what it starts may outlive it: %s\n", charged.error().message.c_str());
  take_stop_signals(stops);
  std::optional<std::filesystem::path> data, config;
  std::optional<std::string> probe;  // connectivity probe address for fetch_test_v2
  std::optional<std::string> lab_ca;
  std::optional<long> run_timeout_ms;  // time bound of one-shot runs
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--probe" && i + 1 < argc) {
      probe = argv[++i];
    } else if (a == "--lab-ca" && i + 1 < argc) {
      lab_ca = argv[++i];
    } else if (a == "--run-timeout" && i + 1 < argc) {
      run_timeout_ms = std::stol(argv[++i]);
    } else {
      break;
    }
  }
  if (i >= argc) return usage();
  std::string command = argv[i++];
  if (command == "record") return run_record(argc - i, argv + i);
  std::string json_text = i < argc ? argv[i++] : "";
  if (i < argc) return usage();

  auto app = std::make_unique<HeadlessApp>(data, config, [](std::string_view ev, std::string_view payload) {
    print_line("event " + std::string(ev) + " " + std::string(payload));
    {
      std::lock_guard lock(g_events_mutex);
      ++g_event_counts[std::string(ev)];
    }
    g_events_cv.notify_all();
  });
  g_app = app.get();
  if (auto ready = setup_services(*app); !ready) {
    print_line("err Failed to setup app: " + ready.error().message);
    return 1;
  }
  if (probe) {
    online_tests::OnlineTestsOptions options;
    options.probe_url = *probe;
    app->state().manage(std::make_shared<online_tests::OnlineTests>(std::move(options)));
  }
  if (lab_ca) {
    auto dir = app->app_data_dir();
    if (!dir) {
      print_line("err Failed to setup app: " + dir.error().message);
      return 1;
    }
    app->state().manage(std::make_shared<duzivev_labs::DuzivevLabs>(*dir, *lab_ca));
  }
  if (run_timeout_ms)
    app->state().manage(std::make_shared<languages::OneShotRuns>(std::chrono::milliseconds(*run_timeout_ms)));
  Dispatcher dispatcher(*app, make_command_table());

  bool ok = true;
  if (command != "-") {
    ok = run_one(dispatcher, command, json_text);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto sp = line.find(' ');
      std::string name = line.substr(0, sp);
      std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (name == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
      } else if (name == "wait-event") {
        auto sp2 = rest.find(' ');
        std::string ev = rest.substr(0, sp2);
        long count = sp2 == std::string::npos ? 1 : std::stol(rest.substr(sp2 + 1));
        std::unique_lock lock(g_events_mutex);
        const long target = count;
        if (!g_events_cv.wait_for(lock, std::chrono::seconds(60), [&] { return g_event_counts[ev] >= target; })) {
          lock.unlock();
          print_line("err harness: timed out waiting for " + ev);
          ok = false;
        }
      } else {
        ok = run_one(dispatcher, name, rest) && ok;
      }
    }
  }
  // As the program does at its end: runs, sessions and terminals end with it.
  tear_down_and_exit(ok ? 0 : 1);
}
