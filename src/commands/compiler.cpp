/*
 * Answers the toolchain commands: which languages there are, and installing, locating or checking
 * the compiler of one of them. The last three take the same path from the "language" argument
 * through parse_language and make_manager to one call on the manager, and the first step that
 * fails ends the command with its text. A manager is made anew for each command, so nothing is
 * kept here between calls. A compiler that is absent is a normal answer to a lookup or a check and
 * not an error.
 */
#include "commands/compiler.hpp"

#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/log.hpp"
#include "support/text.hpp"
#include "types/compiler.hpp"

namespace tamsket::commands {

namespace {

// The language, parsed before anything touches the data folder.
std::expected<Language, std::string> parse_language(const std::string& id) {
  if (auto lang = language_from_str(id)) return *lang;
  return std::unexpected("Unknown language: " + id);
}

// Puts the manager's error into the text the commands answer with, so the callers can pass it on
// unchanged.
std::expected<BundledCompilers, std::string> make_manager(AppHandle& app) {
  auto bc = BundledCompilers::create(app);
  if (!bc) return std::unexpected("Failed to initialize compilers: " + bc.error().message);
  // The explicit move is needed because the manager sits inside a Result of another type; without
  // it the return would ask for a copy.
  return std::move(*bc);
}

constexpr std::string_view kRule = "============================================";

// Answers null once download_compiler has succeeded. It does not ask is_compiler_ready first, so
// what happens to a toolchain already in place is up to download_compiler.
CommandResult install_compiler(const Args& args) {
  auto id = args.text("language");
  if (!id) return err_text(id.error());
  log::info("[install_compiler] {}", kRule);
  log::info("[install_compiler] START - Installing compiler for: {}", *id);
  log::info("[install_compiler] {}", kRule);
  // Logs and returns the same text, so the log and the answer agree. A missing "language" argument
  // is answered before this point and is not logged.
  auto failed = [](std::string text) {
    log::error("[install_compiler] ERROR - {}", text);
    return err_text(std::move(text));
  };
  auto lang = parse_language(*id);
  if (!lang) return failed(lang.error());
  log::debug("[install_compiler] Language enum: {}", debug_name(*lang));
  auto bc = make_manager(args.app());
  if (!bc) return failed(bc.error());
  log::info("[install_compiler] Starting download process for: {}", *id);
  if (auto r = bc->download_compiler(*lang); !r) return failed("Failed to install compiler: " + r.error().message);
  log::info("[install_compiler] {}", kRule);
  log::info("[install_compiler] END - Successfully installed: {}", *id);
  log::info("[install_compiler] {}", kRule);
  return ok_null();
}

CommandResult get_compiler_path(const Args& args) {
  auto id = args.text("language");
  if (!id) return err_text(id.error());
  log::info("[get_compiler_path] START - Getting compiler path for: {}", *id);
  auto lang = parse_language(*id);
  if (!lang) {
    log::error("[get_compiler_path] ERROR - {}", lang.error());
    return err_text(lang.error());
  }
  auto bc = make_manager(args.app());
  if (!bc) {
    log::error("[get_compiler_path] ERROR - {}", bc.error());
    return err_text(bc.error());
  }
  auto path = bc->get_compiler_path(*lang);
  // No path is a successful answer of null, logged as a warning. Callers have to tell it from an
  // error, which here means a bad language or a manager that could not be made.
  if (!path) {
    log::warn("[get_compiler_path] END - Compiler path not found for: {}", *id);
    return ok_null();
  }
  // JSON text has to be UTF-8 while a path is plain bytes, so a path with other bytes is altered
  // in the answer and may not open as it stands.
  const std::string shown = lossy_utf8(path->native());
  log::info("[get_compiler_path] END - Found compiler at: {}", shown);
  return ok_json(Json(shown));
}

// False means that the check ran and the compiler is not ready; a check that could not be made is
// an error instead.
CommandResult check_compiler(const Args& args) {
  auto id = args.text("language");
  if (!id) return err_text(id.error());
  log::info("[check_compiler] START - Checking compiler for language: {}", *id);
  auto lang = parse_language(*id);
  if (!lang) {
    log::error("[check_compiler] ERROR - {}", lang.error());
    return err_text(lang.error());
  }
  log::debug("[check_compiler] Language parsed successfully: {}", debug_name(*lang));
  auto bc = make_manager(args.app());
  if (!bc) {
    log::error("[check_compiler] ERROR - {}", bc.error());
    return err_text(bc.error());
  }
  log::debug("[check_compiler] BundledCompilers initialized");
  const bool ready = bc->is_compiler_ready(*lang);
  log::info("[check_compiler] END - Compiler {} is {}", *id, ready ? "READY" : "NOT READY");
  return ok_json(Json(ready));
}

}  // namespace

// Binds each command id to its handler; a handler above is unreachable until it is added here.
void register_compiler_commands(CommandTable& table) {
  table.add(CommandId::GetAvailableLanguages, CommandKind::Task, [](const Args&) -> CommandResult {
    log::info("[get_available_languages] Returning list of supported languages");
    return ok_json(Json::array({"c", "cpp", "java", "javascript", "php", "python"}));
  });
  table.add(CommandId::InstallCompiler, CommandKind::Task, install_compiler);
  table.add(CommandId::GetCompilerPath, CommandKind::Task, get_compiler_path);
  table.add(CommandId::CheckCompiler, CommandKind::Task, check_compiler);
}

}  // namespace tamsket::commands
