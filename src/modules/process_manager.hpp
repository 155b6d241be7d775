#pragma once
// Interactive program sessions. Each session is one running program, registered under the
// id the page chose, with three monitors on the runtime's I/O context: one per output
// stream, turning what the program writes into "process-output" events, and one that
// reports its exit (through the program's process descriptor, without polling). Each
// program leads a session and a process group of its own, in a cgroup of its own where the
// app has one; when the manager goes, every run still alive is ended whole, so nothing a
// session started outlives the app.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "support/subprocess.hpp"
#include "support/json.hpp"

namespace tamsket {

// The payload of "process-output": {"session_id", "output_type", "data"} in this order.
struct ProcessOutput {
  std::string session_id;
  std::string output_type;  // "stdout", "stderr" or "exit"
  std::string data;

  OrderedJson to_json() const;
};

namespace process_detail {
struct Shared;
}

class ProcessManager {
 public:
  explicit ProcessManager(AppHandle& app);
  // Kills the process groups of the session programs (and of ended ones whose leftovers
  // still hold their pipes), collects them and waits until every monitor has stopped.
  ~ProcessManager();
  ProcessManager(const ProcessManager&) = delete;
  ProcessManager& operator=(const ProcessManager&) = delete;

  // Starts `program` (an absolute path) with `args` and piped streams, and registers it
  // under `session_id`. A session already registered under that id is killed first.
  // Fails with "Failed to spawn process: {}".
  Result<void> spawn_process(const std::string& session_id, const std::string& program,
                             const std::vector<std::string>& args);

  // Writes the whole text to the program's standard input; the table lock is not held
  // while the write waits for the program to read.
  Result<void> write_to_process(std::string_view session_id, std::string_view text);

  // Removes the session and kills its program's whole group, with what its members started
  // elsewhere.
  Result<void> terminate_process(std::string_view session_id);

  // A run of `session_id` being prepared (its program compiling): a Stop of that session
  // meanwhile closes the set, which ends what is registered in it, and `terminate_process`
  // answers as for a running session. Dropped with `prepared`.
  std::shared_ptr<subprocess::GroupSet> prepare(const std::string& session_id);
  void prepared(const std::string& session_id, const std::shared_ptr<subprocess::GroupSet>& set);

  // Registered session ids (for tests and diagnostics).
  std::vector<std::string> session_ids() const;

 private:
  AppHandle& app_;
  std::shared_ptr<process_detail::Shared> shared_;
};

}  // namespace tamsket
