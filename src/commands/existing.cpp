/*
 * Fills the command table with small handlers that share one shape: read the arguments by name,
 * answer with the first error as text, then hand the work to a module and turn its result into a
 * reply. The key-value handlers go through with_store, which finds the data folder and builds a
 * store for that one call, so no store object is kept here between commands. The boot report
 * handler looks up the same folder itself and appends to a log in it. register_existing_commands
 * is the entry point and pulls in the three group functions.
 */
#include "commands/existing.hpp"

#include "modules/data_url.hpp"
#include "modules/downloads.hpp"
#include "modules/key_value_store.hpp"
#include "support/fs.hpp"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace tamsket::commands {
namespace {

// Runs `body` on the store of the data folder, once the arguments have been read.
template <class Body>
CommandResult with_store(const Args& args, Body body) {
  // The folder is looked up on each call, and a failed lookup is answered before any store is
  // built.
  auto dir = args.app().app_data_dir();
  if (!dir) return err_text(dir.error().message);
  // The store is a temporary that ends with this statement, so body must not keep a reference to
  // it.
  return body(KeyValueStore(*dir));
}

void register_store_commands(CommandTable& table) {
  using enum CommandId;
  table.add(GetData, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto key = args.text("key");
    if (!key) return err_text(key.error());
    // Capturing by reference works because with_store runs the lambda before it returns, while key
    // is still alive.
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.get(*key)); });
  });
  table.add(StoreData, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto key = args.text("key");
    if (!key) return err_text(key.error());
    // The key is checked before the value, so when both are bad the caller hears about the key.
    auto value = args.any("value");
    if (!value) return err_text(value.error());
    // The value may be left moved-from here, so this body must not run twice. with_store calls it
    // at most once.
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.set(*key, std::move(*value))); });
  });
  table.add(DeleteData, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto key = args.text("key");
    if (!key) return err_text(key.error());
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.remove(*key)); });
  });
  table.add(GetAllKeys, CommandKind::Quick, [](const Args& args) -> CommandResult {
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.keys()); });
  });
  table.add(GetTestData, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto id = args.text("testId");
    if (!id) return err_text(id.error());
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.get_test_data(*id)); });
  });
  table.add(SaveTestData, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto data = args.any("testData");
    if (!data) return err_text(data.error());
    // A value without a text "testId" is refused before the store is touched.
    if (auto key = test_data_key(*data); !key) return err_text(key.error().message);
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.save_test_data(std::move(*data))); });
  });
  table.add(GetTheme, CommandKind::Quick, [](const Args& args) -> CommandResult {
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.get_theme()); });
  });
  table.add(SetTheme, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto theme = args.text("theme");
    if (!theme) return err_text(theme.error());
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.set_theme(*theme)); });
  });
  table.add(GetAllProjects, CommandKind::Quick, [](const Args& args) -> CommandResult {
    return with_store(args, [&](const KeyValueStore& s) { return answer(s.get_all_projects()); });
  });
}

void register_download_commands(CommandTable& table) {
  using enum CommandId;
  table.add(ShowInFolder, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto path = args.text("path");
    if (!path) return err_text(path.error());
    // A fresh UserDirsEnv is made for each call, so nothing about the user's folders is cached
    // here.
    return answer(show_in_folder(UserDirsEnv::from_process(), *path));
  });
  table.add(SaveToDownloads, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto name = args.text("fileName");
    if (!name) return err_text(name.error());
    auto data = args.text("base64Data");
    if (!data) return err_text(data.error());
    return answer(save_to_downloads(UserDirsEnv::from_process(), *name, *data));
  });
}

void register_data_url_commands(CommandTable& table) {
  using enum CommandId;
  table.add(ReadFileAsBase64, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto path = args.text("filePath");
    if (!path) return err_text(path.error());
    return answer(read_file_as_data_url(*path));
  });
  // Differs from the command above only in the argument name, path instead of filePath. Both reach
  // the same reader, so a change to read_file_as_data_url alters both replies.
  table.add(GetPdfBase64, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto path = args.text("path");
    if (!path) return err_text(path.error());
    return answer(read_file_as_data_url(*path));
  });
}

}  // namespace

// Makes the folder if needed, opens the log, creating it on first use, and adds one stamped entry.
// Each failing step ends the call and its error goes back to the caller. The line "ready" at
// second 1700000000 is stored as "[1700000000] ready" and a newline.
Result<void> append_boot_report(const std::filesystem::path& data_dir, std::string_view line) {
  // The same folder step as the store's, so one cause reads the same from both.
  if (auto made = create_dir_all(data_dir); !made) return made;
  // A FIFO in the log's place would hold the window's thread: it is refused, not opened.
  auto fd = open_regular_file(data_dir / "boot-report.log", O_WRONLY | O_APPEND | O_CREAT, 0666);
  // From here on this function owns the raw descriptor, so any early return added below has to
  // close it first.
  if (!fd) return std::unexpected(fd.error());
  // The cast drops the fraction, so 1700000000.9 seconds is stamped 1700000000. A clock set before
  // 1970 can give a negative count, which is written as 0.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  // One write per entry so concurrent appenders never interleave inside it.
  auto written = write_all(*fd, fmt::format("[{}] {}\n", secs < 0 ? 0 : secs, line));
  ::close(*fd);
  // The write's result was kept until after the close, so the descriptor is released whether the
  // write worked or not.
  return written;
}

void register_existing_commands(CommandTable& table) {
  // This handler is Quick, so the time append_boot_report takes counts: its refusal to open a FIFO
  // keeps this command from hanging.
  table.add(CommandId::BootReport, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto line = args.text("line");
    if (!line) return err_text(line.error());
    auto dir = args.app().app_data_dir();
    if (!dir) return err_text(dir.error().message);
    if (auto r = append_boot_report(*dir, *line); !r) return err_text(r.error().message);
    return ok_null();
  });
  table.add(CommandId::GetPlatform, CommandKind::Quick,
            [](const Args&) -> CommandResult { return ok_json(Json("linux")); });
  register_store_commands(table);
  register_download_commands(table);
  register_data_url_commands(table);
}

}  // namespace tamsket::commands
