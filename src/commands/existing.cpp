#include "commands/existing.hpp"

#include "support/fs.hpp"

#include <cerrno>
#include <chrono>

#include <fcntl.h>

#include <unistd.h>

namespace tamsket::commands {

Result<void> append_boot_report(const std::filesystem::path& data_dir, std::string_view line) {
  if (auto made = create_dirs(data_dir); !made) return made;
  const auto path = data_dir / "boot-report.log";
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  // One write per entry so concurrent appenders never interleave inside it.
  const std::string entry = fmt::format("[{}] {}\n", secs < 0 ? 0 : secs, line);
  std::string_view rest = entry;
  Result<void> result;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = std::unexpected(last_os_error());
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

void register_existing_commands(CommandTable& table) {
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
}

}  // namespace tamsket::commands
