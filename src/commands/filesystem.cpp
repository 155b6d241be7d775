/*
 * Registers file commands that work on a path sent by the caller. The list, create, delete and
 * read commands are built by checked, which reads the path, asks refuse_protected and only then
 * calls the action. The action passes the file work to on_blocking_pool and turns the result into
 * a reply. WriteTextFile spells out the same steps by hand because it needs a second argument, and
 * FileExists calls its module directly.
 */
#include "commands/filesystem.hpp"

#include <exception>

#include "modules/protected_folders.hpp"
#include "modules/user_files.hpp"

namespace tamsket::commands {
namespace {

// Runs the file work on the blocking pool while the task waits.
template <class F>
auto on_blocking_pool(const Args& args, std::string_view lead_in, F work) -> decltype(work()) {
  try {
    return args.app().runtime().run_blocking(std::move(work)).get();
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler must stay first, or running out of
    // memory would be reported as a failed background task.
    throw;
  } catch (const std::exception&) {
    // The value of fail has to convert to whatever work returns, so work must return a result type
    // that can hold an error. The lead-in "Failed to read file" gives "Failed to read file:
    // background task failed".
    return fail(std::string(lead_in) + ": background task failed");
  }
}

// One checked command: read "path", refuse the program's folders, then act.
template <class Act>
CommandBody checked(std::string_view lead_in, bool entry_too, Act act) {
  // lead_in is a view kept for as long as the command stays registered, so callers must pass text
  // that lives that long, such as a string literal.
  return [lead_in, entry_too, act](const Args& args) -> CommandResult {
    auto path = args.text("path");
    if (!path) return err_text(path.error());
    if (auto refusal = refuse_protected(args.app().app_data_dir(), *path, entry_too))
      return err_text(*refusal);
    return act(args, *path, lead_in);
  };
}

}  // namespace

void register_filesystem_commands(CommandTable& table) {
  using enum CommandId;
  table.add(ListDirectory, CommandKind::Task,
            checked("Failed to read directory", false, [](const Args& args, std::string path, std::string_view lead) {
              return answer(on_blocking_pool(args, lead, [path] { return list_directory(path); }));
            }));
  table.add(CreateDirectory, CommandKind::Task,
            checked("Failed to create directory", false, [](const Args& args, std::string path, std::string_view lead) {
              return answer(on_blocking_pool(args, lead, [path] { return create_directory(path); }));
            }));
  table.add(FileExists, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto path = args.text("path");
    if (!path) return err_text(path.error());
    return ok_json(Json(file_exists(*path)));
  });
  // Removal acts on a link itself, so the link's own place is checked as well.
  table.add(DeleteFile, CommandKind::Task,
            checked("Failed to delete file", true, [](const Args& args, std::string path, std::string_view lead) {
              return answer(on_blocking_pool(args, lead, [path] { return delete_file(path); }));
            }));
  table.add(WriteTextFile, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto path = args.text("path");
    if (!path) return err_text(path.error());
    auto contents = args.text("contents");
    if (!contents) return err_text(contents.error());
    // Both arguments are read before this check, so missing contents are reported even when the
    // path would be refused.
    if (auto refusal = refuse_protected(args.app().app_data_dir(), *path)) return err_text(*refusal);
    return answer(on_blocking_pool(args, "Failed to write file", [path = *path, contents = std::move(*contents)] {
      return write_text_file(path, contents);
    }));
  });
  table.add(ReadTextFile, CommandKind::Task,
            checked("Failed to read file", false, [](const Args& args, std::string path, std::string_view lead) {
              return answer(on_blocking_pool(args, lead, [path] { return read_text_file(path); }));
            }));
}

}  // namespace tamsket::commands
