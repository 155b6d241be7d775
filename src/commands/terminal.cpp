/*
 * Connects four commands to one shared terminal manager, injected as "ptyManager" and guarded by
 * the lock stored beside it. Create, terminate and list hold that lock for the whole manager call,
 * so they take turns. Writing holds it only while queueing and then waits without it.
 */
#include "commands/terminal.hpp"

#include "modules/pty_terminal.hpp"

namespace tamsket::commands {

void register_terminal_commands(CommandTable& table) {
  table.add(CommandId::CreateTerminalSession, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto pty = args.injected<SharedPtyManager>("ptyManager");
    if (!pty) return err_text(pty.error());
    std::lock_guard lock((*pty)->lock);
    auto id = (*pty)->manager.create_session();
    if (!id) return err_text(id.error().message);
    return ok_json(Json(*id));
  });

  table.add(CommandId::WriteToTerminal, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto id = args.text("sessionId");
    if (!id) return err_text(id.error());
    auto data = args.text("data");
    if (!data) return err_text(data.error());
    auto pty = args.injected<SharedPtyManager>("ptyManager");
    if (!pty) return err_text(pty.error());
    // The manager lock covers only taking a place in the session's queue: a shell that does
    // not read its input holds up this write alone, never the other terminal commands.
    auto pending = [&] {
      std::lock_guard lock((*pty)->lock);
      // The lambda sets how long the guard lives: the lock is released when it returns, before the
      // wait below. data may be moved-from afterwards.
      return (*pty)->manager.queue_write(*id, std::move(*data));
    }();
    if (!pending) return err_text(pending.error().message);
    // A failure to queue has already ended the command, so this wait reports only how the queued
    // write itself went.
    if (auto written = pending->wait(); !written) return err_text(written.error().message);
    return ok_null();
  });

  table.add(CommandId::TerminateTerminal, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto id = args.text("sessionId");
    if (!id) return err_text(id.error());
    auto pty = args.injected<SharedPtyManager>("ptyManager");
    if (!pty) return err_text(pty.error());
    std::lock_guard lock((*pty)->lock);
    (*pty)->manager.terminate_session(*id);
    return ok_null();
  });

  table.add(CommandId::ListTerminalSessions, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto pty = args.injected<SharedPtyManager>("ptyManager");
    if (!pty) return err_text(pty.error());
    std::lock_guard lock((*pty)->lock);
    // The list is a snapshot taken under the lock, so it can be out of date once the lock is
    // released.
    return ok_json(Json((*pty)->manager.list_sessions()));
  });
}

}  // namespace tamsket::commands
