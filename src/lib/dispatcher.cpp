/*
 * Looks a call up by name, runs its body here or on the runtime, and passes the result or the
 * caught exception's text to the call's resolver. dispatch() moves the call into a shared
 * PendingCall, which run_body() answers in both cases.
 */
#include "lib/dispatcher.hpp"

#include <atomic>
#include <new>

#include "support/log.hpp"

namespace tamsket {
namespace {

// Shared between the dispatcher and a task so that the call is answered once whatever happens.
struct PendingCall {
  std::string name;
  std::optional<Json> args;
  Resolver resolve;
  std::atomic<bool> answered{false};

  void answer(CommandResult result) {
    // exchange() returns the previous value, so only the first caller sees false and goes on to
    // resolve, even with two threads here at once.
    if (answered.exchange(true)) return;
    resolve(std::move(result));
  }
};

void run_body(const CommandEntry& entry, PendingCall& call, AppHandle& app) {
  CommandResult result;
  try {
    Args args(call.name, &call.args, app);
    result = entry.body(args);
  } catch (const std::bad_alloc&) {
    result = err_text("out of memory");
  } catch (const std::exception& e) {
    log::error("[dispatch] {} failed: {}", call.name, e.what());
    result = err_text(e.what());
  }
  call.answer(std::move(result));
}

}  // namespace

bool Dispatcher::dispatch(CommandCall call) {
  const CommandEntry* entry = table_.find(call.name);
  if (!entry) return false;
  if (call.refusal) {
    call.resolve(err_text(std::move(*call.refusal)));
    return true;
  }
  auto pending = std::make_shared<PendingCall>();
  pending->name = std::move(call.name);
  pending->args = std::move(call.args);
  pending->resolve = std::move(call.resolve);
  if (entry->kind == CommandKind::Quick) {
    run_body(*entry, *pending, app_);
  } else {
    // The shared pointer keeps the call alive after dispatch() returns. The entry and app are only
    // borrowed, so the dispatcher's table and the app must outlive the task.
    app_.runtime().spawn([entry, pending, &app = app_] { run_body(*entry, *pending, app); });
  }
  return true;
}

void invoke_command(Dispatcher& dispatcher, CommandCall call) {
  // Copied before the move below, since the name and resolver are still needed when dispatch()
  // returns false.
  std::string name = call.name;
  Resolver resolve = call.resolve;
  if (!dispatcher.dispatch(std::move(call))) resolve(err_text(fmt::format("Command {} not found", name)));
}

}  // namespace tamsket
