#pragma once
// Runs program commands through the real dispatcher on a headless app, collecting events.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "harness/headless_app.hpp"
#include "lib/dispatcher.hpp"

namespace tamsket::testing {

struct Event {
  std::string name;
  std::string payload;  // JSON text
};

class CommandRunner {
 public:
  // Empty folders fall back to the XDG resolution; services are set up as the program does.
  explicit CommandRunner(std::filesystem::path data_dir, std::filesystem::path config_dir = {},
                         bool with_services = true);

  // Calls and waits for the answer.
  CommandResult call(const std::string& name, const Json& args = Json::object());
  // Starts a call; the answer lands in the returned future.
  std::shared_future<CommandResult> start(const std::string& name, const Json& args = Json::object());
  // Calls a command with a bytes payload instead of a JSON object.
  CommandResult call_bytes(const std::string& name);

  std::vector<Event> events() const;
  // Waits until `pred` holds for the events so far; false on timeout.
  bool wait_for_events(const std::function<bool(const std::vector<Event>&)>& pred,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  HeadlessApp& app() { return *app_; }
  Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<Event> events_;
  std::unique_ptr<HeadlessApp> app_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace tamsket::testing
