// tamsket-harness: runs program commands through the real dispatcher without a window.
//   tamsket-harness [--data DIR] [--config DIR] [--probe URL] [--lab-ca FILE] [--run-timeout MS] COMMAND [JSON]
//   tamsket-harness [--data DIR] [--config DIR] -        (script on stdin, see below)
// --lab-ca: the CA bundle lab downloads trust (a test server's own CA) instead of the system's.
// --run-timeout MS: the time bound of one-shot runs (the program's is 60 s).
// Prints "event NAME JSON" for each event, then "ok JSON" or "err TEXT".
// COMMAND may be a plug-in command the core holds ("plugin:sql|load", ...); it passes the
// window's access check as the main window's page would.
// Script lines: "COMMAND [JSON]" runs one command and waits for its answer;
// "call ID COMMAND [JSON]" starts one and reads on, its answer coming later as
// "answer ID ok JSON" or "answer ID err TEXT" (TEXT as a JSON string), so several calls are in
// flight at once as in the window; "check ID COMMAND" answers the access check alone
// ("answer ID ok null" when allowed); "sleep MS" waits; "wait-event NAME [COUNT]" waits until
// COUNT (default 1) events of NAME arrived in all. At the end of the script the calls still in
// flight are waited for.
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

#include <fmt/format.h>

#include <pthread.h>
#include <signal.h>

#include "context/acl.hpp"
#include "context/config.hpp"
#include "harness/headless_app.hpp"
#include "languages/one_shot_runs.hpp"
#include "lib/dispatcher.hpp"
#include "lib/services.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "modules/online_tests/test_fetch.hpp"
#include "modules/online_tests/test_records.hpp"
#include "support/descendants.hpp"
#include "modules/sql/plugin_commands.hpp"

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

// Calls started by "call" lines and not answered yet.
std::mutex g_flight_mutex;
std::condition_variable g_flight_cv;
long g_in_flight = 0;

struct Harness {
  Dispatcher& dispatcher;
  sql::Databases& databases;
};

// The window's check for plug-in commands, as for a page of the application in "main".
std::optional<std::string> refusal(const std::string& name) {
  if (!acl::is_plugin_command(name)) return std::nullopt;
  const std::string label(config::kMainWindow.label);
  if (acl::check_access(name, label, label, config::kAppOrigin).empty()) return acl::refusal_text(name);
  return std::nullopt;
}

// Starts one command (a program command or a plug-in command of the core); `resolve` gets
// its answer, possibly later and on another thread.
void start(Harness& h, const std::string& name, const std::string& json_text, Resolver resolve) {
  auto parsed = parse_json(json_text.empty() ? "{}" : json_text);
  if (!parsed) return resolve(err_text("harness: arguments are not JSON: " + parsed.error().message));
  if (auto refused = refusal(name)) return resolve(err_text(*refused));
  if (name.starts_with("plugin:")) {
    std::string_view rest = std::string_view(name).substr(7);
    auto bar = rest.find('|');
    std::string plugin(rest.substr(0, bar));
    std::string command = bar == std::string_view::npos ? "" : std::string(rest.substr(bar + 1));
    if (plugin == "sql") return sql::run_plugin_command(h.databases, command, std::move(*parsed), std::move(resolve));
    return resolve(err_text(fmt::format("plugin {} not found", plugin)));
  }
  invoke_command(h.dispatcher, CommandCall{name, std::move(*parsed), std::move(resolve)});
}

// Runs one command and waits for it; true when it answered ok.
bool run_one(Harness& h, const std::string& name, const std::string& json_text) {
  auto shared = std::make_shared<std::promise<CommandResult>>();
  auto fut = shared->get_future();
  start(h, name, json_text, [shared](CommandResult r) { shared->set_value(std::move(r)); });
  auto result = fut.get();
  if (result) {
    print_line("ok " + *result);
    return true;
  }
  print_line("err " + result.error());
  return false;
}

void print_answer(const std::string& id, const CommandResult& r) {
  print_line(r ? fmt::format("answer {} ok {}", id, *r) : fmt::format("answer {} err {}", id, to_json_text(Json(r.error()))));
}

// "call ID COMMAND [JSON]": answered later, whatever else runs meanwhile.
void start_call(Harness& h, const std::string& line) {
  auto sp = line.find(' ');
  const std::string id = line.substr(0, sp);
  const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
  auto sp2 = rest.find(' ');
  const std::string name = rest.substr(0, sp2);
  const std::string json_text = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);
  if (id.empty() || name.empty()) return print_answer(id, err_text("harness: call ID COMMAND [JSON]"));
  {
    std::lock_guard lock(g_flight_mutex);
    ++g_in_flight;
  }
  start(h, name, json_text, [id](CommandResult r) {
    print_answer(id, r);
    std::lock_guard lock(g_flight_mutex);
    if (--g_in_flight == 0) g_flight_cv.notify_all();
  });
}

void wait_for_calls() {
  std::unique_lock lock(g_flight_mutex);
  g_flight_cv.wait(lock, [] { return g_in_flight == 0; });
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
// A hang-up it was started ignoring (`nohup`) stays ignored, as in the program.
sigset_t stop_signals() {
  sigset_t stops;
  sigemptyset(&stops);
  struct sigaction hangup {};
  const bool hangup_ignored = ::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler == SIG_IGN;
  for (int signo : {SIGTERM, SIGINT, SIGHUP})
    if (signo != SIGHUP || !hangup_ignored) sigaddset(&stops, signo);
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
  // The SQL plug-in's files live in the configuration folder, as in the window.
  sql::Databases databases([&app] { return app->app_config_dir(); });
  Harness h{dispatcher, databases};

  bool ok = true;
  if (command != "-") {
    ok = run_one(h, command, json_text);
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
      } else if (name == "call") {
        start_call(h, rest);
      } else if (name == "check") {
        auto sp2 = rest.find(' ');
        auto refused = refusal(sp2 == std::string::npos ? "" : rest.substr(sp2 + 1));
        print_answer(rest.substr(0, sp2), refused ? CommandResult(err_text(*refused)) : ok_null());
      } else {
        ok = run_one(h, name, rest) && ok;
      }
    }
  }
  wait_for_calls();
  // As the program does at its end: runs, sessions and terminals end with it.
  databases.close_all();
  tear_down_and_exit(ok ? 0 : 1);
}
