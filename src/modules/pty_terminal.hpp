#pragma once
// Shell sessions on pseudo-terminals. Each session runs one shell on its own terminal of
// 30 rows by 120 columns; a reader thread per session turns the shell's output into
// "terminal-output" events, line by line, and reports the shell's end.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "lib/app_handle.hpp"
#include "modules/platform_utils.hpp"
#include "support/error.hpp"

namespace tamsket {

struct PtyOptions {
  ShellCommand shell = get_shell_command();
  // A terminated session's shell that is still running this long after its end of input
  // is hung up, and killed after as long again.
  std::chrono::milliseconds end_grace{2000};
};

namespace pty_detail {
struct Channel;
struct Leftovers;
}

class PtyManager {
 public:
  explicit PtyManager(AppHandle& app, PtyOptions options = {});
  // Ends what the terminals run and left running, hangs up the shells and waits a bounded
  // time for their readers.
  ~PtyManager();
  PtyManager(const PtyManager&) = delete;
  PtyManager& operator=(const PtyManager&) = delete;

  // Starts a shell and its reader; returns the new session id.
  Result<std::string> create_session();

  // A write that has its place in the session's queue. Writes to one session reach it in
  // the order they were queued; waiting for the terminal to take the bytes needs no lock.
  class PendingWrite {
   public:
    ~PendingWrite();
    PendingWrite(PendingWrite&&) = default;
    PendingWrite& operator=(PendingWrite&&) = delete;
    // Once only.
    Result<void> wait();

   private:
    friend class PtyManager;
    PendingWrite(std::shared_ptr<pty_detail::Channel> channel, std::uint64_t ticket, std::string data);
    std::shared_ptr<pty_detail::Channel> channel_;
    std::uint64_t ticket_;
    std::string data_;
    bool done_ = false;
  };
  // Fails with "Session not found: {id}".
  Result<PendingWrite> queue_write(std::string_view id, std::string data);
  Result<void> write_to_session(std::string_view id, std::string data);

  // Removes the session and ends its shell's input; an unknown id is not an error.
  void terminate_session(std::string_view id);
  std::vector<std::string> list_sessions();

 private:
  struct Reader {
    std::shared_ptr<pty_detail::Channel> channel;
    std::thread thread;
  };
  void join_finished_readers();

  AppHandle& app_;
  PtyOptions options_;
  std::mutex sessions_mutex_;
  std::unordered_map<std::string, std::shared_ptr<pty_detail::Channel>> sessions_;
  std::mutex readers_mutex_;
  std::vector<Reader> readers_;
  // What closed terminals left running (a background job), by pid and start time, so that
  // it ends with the app and nothing that took its ids later is touched.
  std::shared_ptr<pty_detail::Leftovers> leftovers_;
};

// The managed state: the manager behind the lock that every terminal command takes before
// the session table's.
struct SharedPtyManager {
  explicit SharedPtyManager(AppHandle& app, PtyOptions options = {}) : manager(app, std::move(options)) {}
  std::mutex lock;
  PtyManager manager;
};

}  // namespace tamsket
