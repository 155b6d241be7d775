/*
 * Puts a dispatcher over a headless app and turns its callback answers into futures that a test
 * can wait on. Events from the app arrive through the sink passed to its constructor and are
 * stored under the mutex, from where events copies them and wait_for_events watches them.
 */
#include "testing/command_runner.hpp"

#include <future>

#include "lib/services.hpp"

namespace tamsket::testing {

CommandRunner::CommandRunner(std::filesystem::path data_dir, std::filesystem::path config_dir,
                             bool with_services) {
  std::optional<std::filesystem::path> d, c;
  if (!data_dir.empty()) d = data_dir;
  if (!config_dir.empty()) c = config_dir;
  app_ = std::make_unique<HeadlessApp>(d, c, [this](std::string_view ev, std::string_view payload) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(Event{std::string(ev), std::string(payload)});
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    cv_.notify_all();
  });
  if (with_services) (void)setup_services(*app_);
  dispatcher_ = std::make_unique<Dispatcher>(*app_, make_command_table());
}

std::shared_future<CommandResult> CommandRunner::start(const std::string& name, const Json& args) {
  // The callback shares ownership of the promise, which must outlive this function when the answer
  // comes later.
  auto promise = std::make_shared<std::promise<CommandResult>>();
  std::shared_future<CommandResult> fut = promise->get_future().share();
  invoke_command(*dispatcher_, CommandCall{name, args, [promise](CommandResult r) { promise->set_value(std::move(r)); }});
  return fut;
}

CommandResult CommandRunner::call(const std::string& name, const Json& args) { return start(name, args).get(); }

CommandResult CommandRunner::call_bytes(const std::string& name) {
  auto promise = std::make_shared<std::promise<CommandResult>>();
  auto fut = promise->get_future();
  invoke_command(*dispatcher_,
                 CommandCall{name, std::nullopt, [promise](CommandResult r) { promise->set_value(std::move(r)); }});
  return fut.get();
}

std::vector<Event> CommandRunner::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool CommandRunner::wait_for_events(const std::function<bool(const std::vector<Event>&)>& pred,
                                    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate runs with the mutex held, so it must not call events(), which locks it again.
  return cv_.wait_for(lock, timeout, [&] { return pred(events_); });
}

}  // namespace tamsket::testing
