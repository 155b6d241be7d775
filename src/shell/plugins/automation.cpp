/*
 * Gives end-to-end tests two commands, compiled only when TAMSKET_AUTOMATION_BUILD is defined. One
 * builds a fresh set of toolchain settings, overrides the rows the test names and puts the result
 * into the shell's state; the other emits numbered events from a task thread. Other commands are
 * refused with an error text.
 */
#include "shell/plugins/automation.hpp"

#ifdef TAMSKET_AUTOMATION_BUILD
#include <fmt/format.h>

#include "modules/bundled_compilers/settings.hpp"

namespace tamsket::shell {

namespace {

// Rows of this platform's catalogue replaced by the tests' own, which point at a loopback
// server they run: {"rows": {"python": {"toolchain_name", "download_url", "binary_name",
// "expected_size", "archive_format", "expected_sha256"}, ...}}. Every later toolchain command
// and run uses them.
Result<void> set_toolchain_catalogue(Shell& shell, const Json& args) {
  // Each call starts from the defaults and not from the current settings, so rows set by an
  // earlier call and not named again go back to their defaults.
  auto settings = std::make_shared<ToolchainSettings>(ToolchainSettings::defaults());
  PlatformCatalogue* platform = nullptr;
  // Points into the settings' own catalogue, so writing through it changes the object installed at
  // the end.
  for (auto& p : settings->catalogue)
    if (p.os == settings->platform.os && p.arch == settings->platform.arch) platform = &p;
  if (!platform) return fail("no catalogue for this platform");
  const Json rows = args.value("rows", Json::object());
  if (!rows.is_object()) return fail("rows must be an object");
  for (const auto& [key, row] : rows.items()) {
    CompilerInfo* target = key == "c_cpp"        ? &platform->c_cpp
                           : key == "java"       ? &platform->java
                           : key == "javascript" ? &platform->javascript
                           : key == "php"        ? &platform->php
                           : key == "python"     ? &platform->python
                                                 : nullptr;
    if (!target || !row.is_object()) return fail(fmt::format("unknown catalogue row {}", key));
    // Edited as a copy and stored only once the row has passed its checks.
    CompilerInfo info = *target;
    info.toolchain_name = row.value("toolchain_name", info.toolchain_name);
    // Unlike the name and size, the URL and checksum do not fall back to the built-in row, whose
    // values belong to another archive. A row without a URL fails the loopback check below.
    info.download_url = row.value("download_url", std::string());
    info.binary_name = row.value("binary_name", info.binary_name);
    info.expected_size = row.value("expected_size", info.expected_size);
    info.expected_sha256 = row.value("expected_sha256", std::string());
    const std::string format = row.value("archive_format", std::string("tar.gz"));
    if (format == "tar.gz") info.archive_format = ArchiveFormat::TarGz;
    else if (format == "tar.xz") info.archive_format = ArchiveFormat::TarXz;
    else if (format == "zip") info.archive_format = ArchiveFormat::Zip;
    else return fail(fmt::format("unknown archive format {}", format));
    // Test servers only: nothing of this reaches a host off the machine.
    if (!info.download_url.starts_with("http://127.0.0.1:")) return fail("download_url must be on http://127.0.0.1");
    *target = std::move(info);
  }
  // Reached only when all rows were accepted; an error return above leaves the settings in use
  // untouched.
  shell.state().manage<ToolchainSettings>(std::move(settings));
  return {};
}

}  // namespace

Plugin automation_plugin() {
  Plugin p;
  p.name = "automation";
  p.handle = [](Shell& shell, PluginCall call) {
    if (call.command == "set_toolchain_catalogue") {
      auto done = set_toolchain_catalogue(shell, call.args);
      return call.resolve(done ? ok_json(Json(nullptr)) : err_text(done.error().message));
    }
    if (call.command != "emit_from_worker") {
      return call.resolve(err_text(fmt::format("Command plugin:automation|{} not allowed by ACL", call.command)));
    }
    std::string event = call.args.value("event", std::string("automation-event"));
    std::int64_t count = call.args.value("count", std::int64_t{1});
    // Emitted on a task thread, as command bodies do; answered after the last emit.
    shell.runtime().spawn([&shell, event, count, resolve = std::move(call.resolve)] {
      // A count of 3 emits seq 0, 1 and 2 and then answers 3; zero or less emits nothing and still
      // answers.
      for (std::int64_t i = 0; i < count; ++i) shell.emit(event, Json{{"seq", i}});
      resolve(ok_json(Json(count)));
    });
  };
  return p;
}

}  // namespace tamsket::shell
#endif
