#pragma once
#include "lib/command.hpp"

namespace tamsket {

// Routes a call to its body: quick commands run before dispatch returns, task commands on
// the runtime. Every handled call is answered exactly once.
class Dispatcher {
 public:
  Dispatcher(AppHandle& app, CommandTable table) : app_(app), table_(std::move(table)) {}

  // False when the name is not a program command; the caller then rejects the call.
  bool dispatch(CommandCall call);

 private:
  AppHandle& app_;
  CommandTable table_;
};

// Dispatches, and answers "Command {} not found" for names the dispatcher does not handle.
void invoke_command(Dispatcher& dispatcher, CommandCall call);

}  // namespace tamsket
