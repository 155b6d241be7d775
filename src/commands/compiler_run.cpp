#include "commands/compiler_run.hpp"

#include "modules/process_manager.hpp"

namespace tamsket::commands {

void register_compiler_run_commands(CommandTable& table) {
  table.add(CommandId::SendProcessInput, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto id = args.text("sessionId");
    if (!id) return err_text(id.error());
    auto input = args.text("input");
    if (!input) return err_text(input.error());
    auto manager = args.injected<ProcessManager>("processManager");
    if (!manager) return err_text(manager.error());
    if (auto r = (*manager)->write_to_process(*id, *input + "\n"); !r) return err_text(r.error().message);
    return ok_null();
  });

  table.add(CommandId::TerminateProcess, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto id = args.text("sessionId");
    if (!id) return err_text(id.error());
    auto manager = args.injected<ProcessManager>("processManager");
    if (!manager) return err_text(manager.error());
    if (auto r = (*manager)->terminate_process(*id); !r) return err_text(r.error().message);
    return ok_null();
  });
}

}  // namespace tamsket::commands
