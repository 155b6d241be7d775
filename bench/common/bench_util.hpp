/*
 * Gives benchmark programs setup steps that end the process on failure, plus two stateful helpers.
 * FileServer is ready once constructed: one thread accepts connections and hands each to a thread
 * of its own, a mutex guards the list of those threads, and the destructor joins them.
 * RatioReporter stores times while Google Benchmark reports its runs and prints the ratios at the
 * end, when subject and reference have both had their turn. run_with_ratios drives that reporter
 * from argument parsing to shutdown.
 */
#pragma once
// Small pieces the benchmarks share: a loopback file server, percentiles, a reporter that
// prints each figure as a ratio against its reference of the same run, and shell helpers.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace tamsket::bench {

namespace fs = std::filesystem;

// A fresh temporary folder, removed with everything in it.
struct BenchDir {
  fs::path path;
  BenchDir() {
    std::string tmpl = (fs::temp_directory_path() / "tamsket-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the template has to be a writable string, and
    // tmpl holds the real name afterwards.
    if (!::mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
};

// Runs a command line through /bin/sh; aborts the benchmark run when it fails.
inline void sh(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    fmt::print(stderr, "command failed: {}\n", command);
    std::abort();
  }
}

// Wraps a path as one shell word for sh(). Inside single quotes only the quote itself is special,
// so it closes the string, adds an escaped quote and reopens: it's becomes 'it'\''s'.
inline std::string quoted(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The value below which `q` (0..1) of the samples lie (nearest rank).
inline double percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // The product is cut down to an index: four samples at q = 0.5 give index 2, the upper of the
  // middle two. At q = 1 the index would be 4, one past the end, hence the clamp to 3.
  std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(samples.size()));
  if (rank >= samples.size()) rank = samples.size() - 1;
  return samples[rank];
}

// Deterministic pseudo-random bytes (xorshift), cheaper than the system source for big files.
inline void fill_noise(std::string& s, std::uint32_t seed) {
  // A zero state would stay zero through every shift and xor, so seed 0 is swapped for a fixed
  // nonzero one.
  std::uint32_t x = seed ? seed : 2463534242u;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
}

// A loopback HTTP/1.1 server for the files below `root`: GET and HEAD, "Range: bytes=N-" and
// "bytes=N-M", bodies sent with sendfile, one request per connection, CORS open to any page.
class FileServer {
 public:
  explicit FileServer(fs::path root) : root_(std::move(root)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, which lets the kernel pick a free one; getsockname then reads back the
    // number for port_.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd_, 64) < 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) < 0)
      std::abort();
    port_ = ntohs(addr.sin_port);
    // Started in the body, when all members exist: the loop uses mutex_ and workers_, which are
    // declared after acceptor_.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~FileServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    // The acceptor goes first: once it has ended, no new thread can be added to workers_ while the
    // loop below joins them.
    acceptor_.join();
    ::close(fd_);
    std::lock_guard lock(mutex_);
    for (auto& t : workers_) t.join();
  }
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  std::string base_url() const { return fmt::format("http://127.0.0.1:{}", port_); }
  std::uint16_t port() const { return port_; }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      // A timeout or an error leads back to the stopping_ check, so the loop notices a stop within
      // about 200 ms even when no client connects.
      if (::poll(&p, 1, 200) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::lock_guard lock(mutex_);
      // Handles stay in the list until the destructor joins them, also for requests long finished.
      workers_.emplace_back([this, c] {
        serve(c);
        ::close(c);
      });
    }
  }

  static bool send_all(int c, std::string_view data) {
    while (!data.empty()) {
      // send may take only part of the data, so the loop drops what went out and goes on.
      // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE that
      // would end the benchmark.
      ssize_t n = ::send(c, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  static std::string_view type_of(std::string_view name) {
    if (name.ends_with(".html")) return "text/html";
    if (name.ends_with(".js")) return "text/javascript";
    return "application/octet-stream";
  }

  void serve(int c) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<std::size_t>(n));
    }
    const auto sp1 = head.find(' ');
    // Without a first space, sp1 + 1 wraps to 0 and this search finds nothing either, so the check
    // below covers both cases.
    const auto sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    const std::string method = head.substr(0, sp1);
    std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    if (auto q = target.find('?'); q != std::string::npos) target.resize(q);
    const std::string cors = "Access-Control-Allow-Origin: *\r\nConnection: close\r\n";
    auto answer = [&](int status, std::string_view reason) {
      send_all(c, fmt::format("HTTP/1.1 {} {}\r\n{}Content-Length: 0\r\n\r\n", status, reason, cors));
    };
    if (method == "OPTIONS") return answer(204, "No Content");
    if (method != "GET" && method != "HEAD") return answer(405, "Method Not Allowed");
    if (target.empty() || target.front() != '/' || target.find("..") != std::string::npos)
      return answer(404, "Not Found");
    const fs::path file = root_ / target.substr(1);
    int f = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    // Opening a directory read-only succeeds, so the S_ISREG test is what turns it into a 404; the
    // descriptor is then open and needs closing.
    if (f < 0 || ::fstat(f, &st) < 0 || !S_ISREG(st.st_mode)) {
      if (f >= 0) ::close(f);
      return answer(404, "Not Found");
    }
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size), from = 0, to = size ? size - 1 : 0;
    bool ranged = false;
    std::string lower = head;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (auto r = lower.find("\r\nrange: bytes="); r != std::string::npos) {
      // 15 is the length of the searched text with its leading line break. Lowering the case keeps
      // the length, so the digits start right there.
      const char* p = lower.c_str() + r + 15;
      const char* end = lower.c_str() + lower.find("\r\n", r + 2);
      auto [q, ec] = std::from_chars(p, end, from);
      // A suffix range such as "bytes=-500" has no first number, so parsing fails and the whole
      // file goes out with status 200.
      if (ec == std::errc() && q < end && *q == '-') {
        ranged = true;
        // For "bytes=900-" nothing is parsed and to keeps the last byte. With 1000 bytes,
        // "bytes=900-5000" is cut to 999, so 100 bytes are sent as 900-999/1000.
        if (q + 1 < end) std::from_chars(q + 1, end, to);
        to = std::min(to, size ? size - 1 : 0);
      }
      if (ranged && (from >= size || from > to)) {
        ::close(f);
        send_all(c, fmt::format("HTTP/1.1 416 Range Not Satisfiable\r\n{}Content-Range: bytes */{}\r\n"
                                "Content-Length: 0\r\n\r\n", cors, size));
        return;
      }
    }
    // An empty file needs its own case, since to - from + 1 would give 1 for it.
    const std::uint64_t length = size ? to - from + 1 : 0;
    std::string out = ranged ? fmt::format("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes {}-{}/{}\r\n", from, to, size)
                             : std::string("HTTP/1.1 200 OK\r\n");
    out += fmt::format("{}Content-Type: {}\r\nContent-Length: {}\r\n\r\n", cors, type_of(target), length);
    if (send_all(c, out) && method == "GET") {
      off_t off = static_cast<off_t>(from);
      std::uint64_t left = length;
      while (left > 0) {
        // sendfile advances off itself; a return of 0 means the file ended early, and the loop
        // stops.
        ssize_t n = ::sendfile(c, f, &off, std::min<std::uint64_t>(left, 1u << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left -= static_cast<std::uint64_t>(n);
      }
    }
    ::close(f);
  }

  fs::path root_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

// Console output plus one line per (subject, reference) pair: the ratio of their mean real
// times, with the goal beside it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string subject, reference, label;
    double goal;
  };
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      std::string name = r.benchmark_name();
      // Arguments after the first slash are dropped, so "read/4096" is stored as "read". When
      // several runs share a name, the last one stored counts.
      if (auto slash = name.find('/'); slash != std::string::npos) name.resize(slash);
      // This is the time per iteration in the run's own unit, so both sides of a pair must use the
      // same unit for the ratio to mean anything.
      if (!r.error_occurred) times_[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& p : pairs_) {
      auto s = times_.find(p.subject), o = times_.find(p.reference);
      // A benchmark left out by a filter has no entry, and a reference time of 0 cannot be divided
      // by; both end as "not measured".
      if (s != times_.end() && o != times_.end() && o->second > 0)
        fmt::print("{}: {:.2f}x (goal <= {:.2f}x)\n", p.label, s->second / o->second, p.goal);
      else
        fmt::print("{}: not measured\n", p.label);
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> times_;
};

// The goals are printed, not enforced: the result is 0 whatever the ratios are.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tamsket::bench
