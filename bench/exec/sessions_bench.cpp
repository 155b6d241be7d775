// Interactive sessions through the ProcessManager:
// - latency from a program's write to the "process-output" event handed to the event sink
//   (median, p99), beside the same program's write read straight from its pipe, with one
//   session open and again with 50 (the other 49 answering a line each round, in turn);
// - 100 MB written by a program through a session, beside `cat FILE | cat > /dev/null`.
#include <time.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "common/bench_util.hpp"
#include "harness/headless_app.hpp"
#include "modules/process_manager.hpp"
#include "support/fs.hpp"
#include "support/subprocess.hpp"

namespace {

using namespace tamsket;
using namespace tamsket::bench;

constexpr int kRounds = 2000;
constexpr int kWarmup = 100;
constexpr std::uint64_t kThroughputBytes = 100'000'000;
constexpr int kThroughputRuns = 5;

// Reads the same clock as clock_echo. CLOCK_MONOTONIC is shared by all processes of the machine,
// so a stamp from the child can be subtracted from one taken here.
std::int64_t now_ns() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The program's time stamp in "...T<ns>..." (the clock_echo line).
std::optional<std::int64_t> stamp_in(std::string_view text) {
  // Parsing stops at the first character that is no digit, so "T123" gives 123 whether a raw line
  // break or a JSON escape follows.
  auto t = text.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data() + t + 1, text.data() + text.size(), v);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

// What the event sink sees, stamped on arrival before anything else is done with it.
struct Sink {
  // Guards all fields below: events arrive on another thread while main waits, resets the counters
  // and reads the results.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<double> latency_us;
  std::string run_id;
  std::size_t stdout_overhead = 0;
  std::uint64_t data_bytes = 0;
  std::int64_t last_byte_ns = 0, exit_ns = 0;
  bool exited = false;

  // Sorts events by the session id at the start of the payload, which relies on session_id being
  // the first key. The measured latency session adds a sample, the current throughput run adds
  // bytes or its exit, and events of the other sessions are dropped without waking main.
  void on_event(std::string_view name, std::string_view payload) {
    const std::int64_t at = now_ns();
    if (name != "process-output") return;
    std::lock_guard lock(mutex);
    if (payload.starts_with(R"({"session_id":"latency")")) {
      // The 8 skipped characters are the key, the colon and the opening quote, so the search for
      // the stamp starts at the program's own text.
      if (auto pos = payload.find(R"("data":")"); pos != std::string_view::npos)
        if (auto t = stamp_in(payload.substr(pos + 8)))
          latency_us.push_back(static_cast<double>(at - *t) / 1000.0);
    } else if (!run_id.empty() && payload.starts_with(R"({"session_id":")" + run_id + "\"")) {
      // The size limit keeps a large chunk of output from being taken for the exit event.
      if (payload.find(R"("output_type":"exit")") != std::string_view::npos && payload.size() < 200) {
        exit_ns = at;
        exited = true;
      } else {
        // The text has no escapes but its line breaks ("\n" is two characters in JSON).
        const auto escapes = static_cast<std::size_t>(std::count(payload.begin(), payload.end(), '\\'));
        // What remains is the number of bytes the program wrote. The text "ab" with a line break
        // takes 4 characters in JSON; less one backslash that makes 3, once the fixed part of the
        // payload is off.
        data_bytes += payload.size() - stdout_overhead - escapes;
        last_byte_ns = at;
        return;  // nobody waits for these: no wake-up per event
      }
    } else {
      return;
    }
    cv.notify_all();
  }
};

struct Stats {
  double median, p99;
};
// With 2000 rounds the p99 has about 20 samples above it, so single outliers do not set it.
Stats stats(const std::vector<double>& v) { return {percentile(v, 0.5), percentile(v, 0.99)}; }

constexpr int kSessions = 50;

}  // namespace

int main() {
  BenchDir dir;
  // Declared before app and manager, and so destroyed after them, because the event callback holds
  // a reference to it.
  Sink sink;
  HeadlessApp app(dir.path / "data", dir.path / "config",
                  [&sink](std::string_view n, std::string_view p) { sink.on_event(n, p); });
  auto manager = std::make_unique<ProcessManager>(app);

  // ---- latency: the session and a directly read copy of the same program
  if (auto r = manager->spawn_process("latency", TAMSKET_CLOCK_ECHO, {}); !r) {
    fmt::print(stderr, "spawn failed: {}\n", r.error().message);
    return 1;
  }
  auto direct = subprocess::spawn(subprocess::Options{.argv = {TAMSKET_CLOCK_ECHO}, .stderr_mode = subprocess::Stdio::Null});
  if (!direct) return 1;
  std::vector<double> direct_us;
  std::vector<std::string> others;  // sessions open beside the measured one
  std::size_t next_other = 0;
  auto session_round = [&] {
    // The count is taken before the write, so an event that arrives at once is still noticed. The
    // lock is released while writing because on_event needs it to store the sample.
    std::unique_lock lock(sink.mutex);
    const std::size_t before = sink.latency_us.size();
    lock.unlock();
    // One other session gets a line just before the measured one, going round the list, so its
    // output is handled at about the same time.
    if (!others.empty()) (void)manager->write_to_process(others[next_other++ % others.size()], "x\n");
    if (!manager->write_to_process("latency", "x\n")) std::abort();
    lock.lock();
    if (!sink.cv.wait_for(lock, std::chrono::seconds(10), [&] { return sink.latency_us.size() > before; })) {
      fmt::print(stderr, "no output event within 10 s\n");
      std::abort();
    }
  };
  auto direct_round = [&] {
    if (!tamsket::write_all(direct->stdin_fd(), "x\n")) std::abort();
    char buf[64];
    // One read is enough: clock_echo sends its short line in a single write, which a pipe does not
    // split. The clock is read right after, before any parsing.
    ssize_t n = ::read(direct->stdout_fd(), buf, sizeof buf);
    const std::int64_t at = now_ns();
    if (n <= 0) std::abort();
    if (auto t = stamp_in(std::string_view(buf, static_cast<std::size_t>(n))))
      direct_us.push_back(static_cast<double>(at - *t) / 1000.0);
  };
  auto measure = [&](int sessions) {
    for (int i = 0; i < kWarmup; ++i) {
      session_round();
      direct_round();
    }
    {
      // Drops the warm-up samples; the direct ones are cleared just below, so both lists start
      // empty.
      std::lock_guard lock(sink.mutex);
      sink.latency_us.clear();
    }
    direct_us.clear();
    // Alternating round by round, so that the machine's load falls on both alike.
    for (int i = 0; i < kRounds; ++i) {
      session_round();
      direct_round();
    }
    std::vector<double> session_us;
    {
      std::lock_guard lock(sink.mutex);
      session_us = sink.latency_us;
    }
    const Stats s = stats(session_us), d = stats(direct_us);
    fmt::print("{} session(s) open: process-output latency, program write -> event at the sink ({} rounds): "
               "median {:.1f} us, p99 {:.1f} us\n",
               sessions, session_us.size(), s.median, s.p99);
    fmt::print("{} session(s) open: same program, its pipe read directly ({} rounds): median {:.1f} us, p99 {:.1f} us\n",
               sessions, direct_us.size(), d.median, d.p99);
    fmt::print("{} session(s) open: latency ratio session / direct read: median {:.2f}x, p99 {:.2f}x\n", sessions,
               s.median / d.median, s.p99 / d.p99);
  };
  measure(1);
  // Starts at 1 because the "latency" session already counts, which makes 49 more for a total of
  // 50.
  for (int i = 1; i < kSessions; ++i) {
    others.push_back(fmt::format("other{}", i));
    if (!manager->spawn_process(others.back(), TAMSKET_CLOCK_ECHO, {})) return 1;
  }
  measure(kSessions);
  for (const auto& id : others) (void)manager->terminate_process(id);
  (void)manager->terminate_process("latency");
  (void)direct->kill_and_wait();

  // ---- throughput: 100 MB of text lines
  const fs::path file = dir.path / "out.txt";
  {
    std::string text(kThroughputBytes, '\0');
    std::uint32_t x = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Each line is 80 letters and a line break. Plain letters need no JSON escape, and the byte
      // count in on_event depends on that.
      if (i % 81 == 80) {
        text[i] = '\n';
        continue;
      }
      // A linear congruential generator with a fixed start, wrapping at 32 bits, so every run of
      // the benchmark gets the same text. The upper bits are used because the low ones repeat
      // quickly. The first step gives 16838 after the shift, and 16838 % 26 is 16, the letter q.
      x = x * 1103515245u + 12345u;
      text[i] = static_cast<char>('a' + (x >> 16) % 26);
    }
    if (!atomic_write(file, text)) return 1;
  }
  std::vector<double> to_last, to_exit, reference;
  for (int run = 0; run < kThroughputRuns; ++run) {
    const std::string id = fmt::format("throughput{}", run);
    {
      // All of this must be set before the spawn, or the first events would not match run_id or
      // would be counted with the wrong overhead.
      std::lock_guard lock(sink.mutex);
      sink.run_id = id;
      // Length of an output payload with empty data. It depends on the length of the id, so it is
      // worked out anew for each run.
      sink.stdout_overhead = ProcessOutput{id, "stdout", ""}.to_json().dump().size();
      sink.data_bytes = 0;
      sink.exited = false;
    }
    // Starting the process is part of the measured time, just as the reference below includes
    // starting the shell and both cats.
    const std::int64_t start = now_ns();
    if (!manager->spawn_process(id, "/bin/cat", {file.string()})) return 1;
    {
      std::unique_lock lock(sink.mutex);
      if (!sink.cv.wait_for(lock, std::chrono::seconds(120), [&] { return sink.exited; })) {
        fmt::print(stderr, "the session did not end within 120 s\n");
        return 1;
      }
      // A time only counts when every byte has arrived by the exit event; a lost or late chunk
      // ends the benchmark here.
      if (sink.data_bytes != kThroughputBytes) {
        fmt::print(stderr, "the session delivered {} bytes, not {}\n", sink.data_bytes, kThroughputBytes);
        return 1;
      }
      to_last.push_back(static_cast<double>(sink.last_byte_ns - start) / 1e6);
      to_exit.push_back(static_cast<double>(sink.exit_ns - start) / 1e6);
      // With an empty id, on_event ignores stragglers of this session until the next run is set
      // up.
      sink.run_id.clear();
    }
    (void)manager->terminate_process(id);

    const std::int64_t ref_start = now_ns();
    sh(fmt::format("cat {} | cat > /dev/null", quoted(file)));
    reference.push_back(static_cast<double>(now_ns() - ref_start) / 1e6);
  }
  // Ends the manager while the app and the sink it reports to still exist.
  manager.reset();
  const double mb = static_cast<double>(kThroughputBytes) / 1e6;
  const double last_ms = percentile(to_last, 0.5), exit_ms = percentile(to_exit, 0.5),
               ref_ms = percentile(reference, 0.5);
  // The rate is megabytes per millisecond times 1000: 100 MB in 50 ms would print as 2000 MB/s.
  fmt::print("100 MB through a session (median of {}): last output event after {:.0f} ms ({:.0f} MB/s), "
             "exit event after {:.0f} ms\n",
             kThroughputRuns, last_ms, mb / last_ms * 1000.0, exit_ms);
  fmt::print("cat FILE | cat > /dev/null (median of {}): {:.0f} ms ({:.0f} MB/s)\n", kThroughputRuns, ref_ms,
             mb / ref_ms * 1000.0);
  fmt::print("throughput ratio session (to last output) / cat: {:.2f}x; to the exit event: {:.2f}x\n",
             last_ms / ref_ms, exit_ms / ref_ms);
  return 0;
}
