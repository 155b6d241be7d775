/*
 * Runs submitted code in two ways. run_code waits for the program and answers with its result as
 * JSON, while run_code_interactive starts it under a session id and returns, leaving later
 * commands to send it input or end it. Both first make sure of the toolchain, then write the
 * source under a fresh id and compile it if the language needs that. The one-shot way ties its
 * files to a scope that deletes them; the interactive way checks between its steps whether the
 * session has been stopped.
 */
#include "commands/compiler_run.hpp"

#include <filesystem>
#include <optional>

#include <sys/stat.h>

#include "languages/c.hpp"
#include "languages/cpp.hpp"
#include "languages/java.hpp"
#include "languages/javascript.hpp"
#include "languages/language.hpp"
#include "languages/one_shot_runs.hpp"
#include "languages/php.hpp"
#include "languages/python.hpp"
#include "languages/pythonml.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "modules/filesystem.hpp"
#include "modules/process_manager.hpp"
#include "support/crypto.hpp"
#include "support/text.hpp"

namespace tamsket::commands {
namespace {

// What a run stopped before its program started answers, whatever step was running.
constexpr std::string_view kStoppedText = "Failed to spawn process: the run was stopped";

namespace fs = std::filesystem;

void emit_language_progress(AppHandle& app, std::string_view language, std::string message, std::uint64_t progress,
                            std::string_view stage) {
  app.emit(kProgressEvent, language_progress_json(language, message, progress, stage));
}

// The install flow of the toolchain manager, once it is part of the build; until then a
// missing toolchain is reported as not installable.
template <class Compilers>
Result<void> install_toolchain(Compilers& compilers, Language language) {
  // The test has to depend on the template parameter: a missing member then makes it false and
  // drops the first branch, where in a plain function it would fail to compile.
  if constexpr (requires { compilers.download_compiler(language); }) {
    auto installed = compilers.download_compiler(language);
    if (!installed) return std::unexpected(installed.error());
    return {};
  } else {
    return fail("toolchain installs are not available in this build");
  }
}

std::string debug_path(const fs::path& path) { return debug_quoted(path.native()); }

// A Java run keeps its sources and classes in a folder of its own inside the work folder,
// so that concurrent runs never share "Main.java" and no run starts another run's classes.
Result<fs::path> make_java_run_dir(const FileSystem& files, const std::string& file_id) {
  // mkdir makes one level and fails if the folder exists, so a repeated id ends in an error and
  // not in a shared folder. Mode 0700 keeps other users out.
  const fs::path dir = files.work_dir() / file_id;
  if (::mkdir(dir.c_str(), 0700) != 0) return std::unexpected(last_os_error());
  return dir;
}

// Tells the caller whether this call had to install something. run_code then checks the toolchain
// again and announces success; for a toolchain that was ready it does neither.
enum class Toolchain { Ready, Installed };

// A missing toolchain is announced, then installed.
Result<Toolchain> ensure_toolchain(AppHandle& app, BundledCompilers& compilers, Language language,
                                   std::string_view language_text) {
  // A ready toolchain returns without an event, so progress is seen just for installs.
  if (compilers.is_compiler_ready(language)) return Toolchain::Ready;
  // The event carries the language as the caller wrote it, while the message uses the install key.
  emit_language_progress(app, language_text,
                         fmt::format("{} compiler not found, starting download...", install_key(language)), 0,
                         "checking");
  // The error is passed on whole, since run_code reads its network flag to choose the wording.
  if (auto installed = install_toolchain(compilers, language); !installed) return std::unexpected(installed.error());
  return Toolchain::Installed;
}

// For a work folder /w and the id ab12, Java gets the folder /w/ab12 and the source
// /w/ab12/Main.java. The other languages get /w itself as the folder.
struct RunSource {
  fs::path folder;  // where the compiled program goes
  fs::path source;
};

// Writes a run's source into the work folder; the error is the command's text.
std::expected<RunSource, std::string> write_run_source(const FileSystem& files, Language language,
                                                       const std::string& file_id, const std::string& code) {
  fs::path folder = files.work_dir();
  std::string source_name = source_file_name(language, file_id);
  if (language == Language::Java) {
    auto dir = make_java_run_dir(files, file_id);
    if (!dir) return std::unexpected(fmt::format("Failed to write source file: {}", dir.error().message));
    folder = *dir;
    // The name stays relative to the work folder, because it is handed to write_file and also
    // joined to work_dir() for the returned path.
    source_name = file_id + "/Main.java";
  }
  if (auto written = files.write_file(source_name, code); !written)
    return std::unexpected(fmt::format("Failed to write source file: {}", written.error().message));
  return RunSource{std::move(folder), files.work_dir() / source_name};
}

// Removes a one-shot run's files however the run ends.
class RunFiles {
 public:
  // Keeps a reference to files, so the FileSystem has to outlive this object.
  RunFiles(const FileSystem& files, Language language, std::string file_id)
      : files_(files), language_(language), file_id_(std::move(file_id)) {}
  ~RunFiles() {
    switch (language_) {
      // A compiled run has an executable named by the id beside its source, so it is cleaned up by
      // id. The interpreted languages below have their source deleted by name.
      case Language::C:
      case Language::Cpp: files_.cleanup(file_id_); break;
      case Language::Java: {
        // The error_code form reports a failed removal without throwing, which matters in a
        // destructor. The result is dropped, as nobody is left to receive it.
        std::error_code ec;
        fs::remove_all(files_.work_dir() / file_id_, ec);
        break;
      }
      default: (void)files_.delete_file(source_file_name(language_, file_id_));
    }
  }
  // A copy would delete the run's files when it went out of scope, while the original still needed
  // them.
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

 private:
  const FileSystem& files_;
  Language language_;
  std::string file_id_;
};

// Carries one run from its arguments to its result and blocks until the program has ended. The
// arguments and the language are checked before anything is installed or written, and each failure
// returns a text that names the step.
CommandResult run_code(const Args& args) {
  auto language_text = args.text("language");
  if (!language_text) return err_text(language_text.error());
  auto code = args.text("code");
  if (!code) return err_text(code.error());
  auto input = args.optional_text("input");
  if (!input) return err_text(input.error());
  AppHandle& app = args.app();

  auto language = language_from_str(*language_text);
  if (!language) return err_text(fmt::format("Unknown language: {}", *language_text));
  const std::string_view key = install_key(*language);

  auto compilers = BundledCompilers::create(app);
  if (!compilers) return err_text(fmt::format("Failed to initialize compilers: {}", compilers.error().message));
  auto toolchain = ensure_toolchain(app, *compilers, *language, *language_text);
  if (!toolchain) {
    // Only a cause on the network is worth a hint about the connection.
    if (toolchain.error().network)
      return err_text(fmt::format(
          "{} compiler could not be downloaded: {}. Please check your internet connection and try again.", key,
          toolchain.error().message));
    return err_text(fmt::format("{} compiler could not be installed: {}", key, toolchain.error().message));
  }
  // The second check is made after a fresh install alone; a toolchain that was ready has just
  // passed the same test.
  if (*toolchain == Toolchain::Installed) {
    if (!compilers->is_compiler_ready(*language))
      return err_text(fmt::format("{} compiler download completed but verification failed. Please try again.", key));
    // Sent after the check, so "complete" is not announced for a toolchain that failed it.
    emit_language_progress(app, *language_text, fmt::format("{} compiler installed successfully!", key), 100,
                           "complete");
  }

  // From the first file on, the run is one the app ends (and waits for) when it closes.
  auto runs = languages::one_shot_runs(app);
  // Declared before the claim and the cleanup, the ticket is released after both, so the run still
  // counts as going while its files are being removed.
  auto ticket = runs->begin();
  if (!ticket) return err_text("Execution failed: the application is closing");
  auto files = FileSystem::create();
  if (!files) return err_text(fmt::format("Failed to initialize filesystem: {}", files.error().message));
  // One id names the source, the executable or Java folder and the claim, which keeps concurrent
  // runs apart.
  const std::string file_id = uuid_v4();
  // Held until the files are gone: should the program be killed meanwhile, its next start
  // removes them.
  auto claim = files->claim_run(file_id);
  if (!claim) return err_text(fmt::format("Failed to write source file: {}", claim.error().message));
  // Made before the source is written, so a write or compile that fails is cleaned up too. Locals
  // are destroyed in reverse order, so the files go first and the claim after them.
  RunFiles cleanup(*files, *language, file_id);
  auto written = write_run_source(*files, *language, file_id, *code);
  if (!written) return err_text(written.error());
  const auto& [folder, source] = *written;
  // Used for C and C++. In a Java run the same path is the run's folder.
  const fs::path executable = files->work_dir() / file_id;

  // The sense is reversed: an empty optional means the compile succeeded, and a value is the error
  // to return.
  const auto compiled = [](Result<std::string> r) -> std::optional<std::string> {
    if (r) return std::nullopt;
    return fmt::format("Compilation failed: {}", r.error().message);
  };
  // A placeholder, since a Result must hold something; each case below either replaces it or
  // returns.
  Result<ExecutionResult> result = fail("");
  switch (*language) {
    case Language::C: {
      languages::CLanguage backend(app);
      if (auto e = compiled(backend.compile(source, executable))) return err_text(*e);
      result = backend.run(executable, *input);
      break;
    }
    case Language::Cpp: {
      languages::CppLanguage backend(app);
      if (auto e = compiled(backend.compile(source, executable))) return err_text(*e);
      result = backend.run(executable, *input);
      break;
    }
    case Language::Java: {
      languages::JavaLanguage backend(app);
      if (auto e = compiled(backend.compile(source, folder / "Main.class"))) return err_text(*e);
      // The class that holds the program is the public class the compile named its file after.
      result = backend.run(folder / (languages::java_class_name(*code) + ".class"), *input);
      break;
    }
    case Language::JavaScript: result = languages::JavaScriptLanguage(app).run(source, *input); break;
    case Language::PHP: result = languages::PhpLanguage(app).run(source, *input); break;
    case Language::Python: result = languages::PythonLanguage(app).run(source, *input); break;
    case Language::PythonML: result = languages::PythonMLLanguage(app).run(source, *input); break;
  }
  // An error here means that there is no result to show. An ExecutionResult goes back as JSON
  // whatever it says about the program.
  if (!result) return err_text(fmt::format("Execution failed: {}", result.error().message));
  return ok_json(result->to_json());
}

// Answers null as soon as the program is started, without waiting for it to end. From the moment
// the session is prepared, a Stop can arrive at any step, so the closed state of the set is read
// again after the slow ones.
CommandResult run_code_interactive(const Args& args) {
  auto language_text = args.text("language");
  if (!language_text) return err_text(language_text.error());
  auto code = args.text("code");
  if (!code) return err_text(code.error());
  auto session_id = args.text("sessionId");
  if (!session_id) return err_text(session_id.error());
  auto source_maps = args.optional_bool("sourceMaps");
  if (!source_maps) return err_text(source_maps.error());
  auto manager = args.injected<ProcessManager>("processManager");
  if (!manager) return err_text(manager.error());
  AppHandle& app = args.app();

  auto language = language_from_str(*language_text);
  if (!language) return err_text(fmt::format("Unknown language: {}", *language_text));

  // A Stop of this session while its toolchain installs or its program compiles ends the
  // compile; the run then never starts, and the answer is the Stop's whatever step it cut
  // short.
  auto stop = (*manager)->prepare(*session_id);
  // A compile cut short by a Stop reports a failure of its own, so the closed set is looked at
  // first and its text wins over the step's.
  const auto stopped_or = [&stop](std::string text) {
    return err_text(stop->closed() ? std::string(kStoppedText) : std::move(text));
  };
  // Reports the end of the preparation on every way out, the early returns included. It holds
  // references to the manager, the id and the set, so it must stay declared after them.
  struct Prepared {
    ProcessManager& manager;
    const std::string& id;
    const std::shared_ptr<subprocess::GroupSet>& set;
    ~Prepared() { manager.prepared(id, set); }
  } prepared{**manager, *session_id, stop};

  auto compilers = BundledCompilers::create(app);
  if (!compilers) return err_text(fmt::format("Failed to initialize compilers: {}", compilers.error().message));
  if (auto toolchain = ensure_toolchain(app, *compilers, *language, *language_text); !toolchain)
    return stopped_or(fmt::format("Failed to install compiler: {}", toolchain.error().message));
  // The install may succeed although a Stop came meanwhile, so success alone is no reason to go
  // on.
  if (stop->closed()) return err_text(std::string(kStoppedText));

  auto files = FileSystem::create();
  if (!files) return err_text(fmt::format("Failed to initialize filesystem: {}", files.error().message));
  // No RunFiles guards these files: it would delete them as this command returns, when the program
  // has just been started from them.
  const std::string file_id = uuid_v4();
  auto written = write_run_source(*files, *language, file_id, *code);
  if (!written) return err_text(written.error());
  const auto& [folder, source] = *written;

  // What will be started: the source itself for an interpreted language, replaced below by the
  // executable or the class file for a compiled one.
  fs::path target = source;
  const auto compile_failed = [&](const Error& e) { return stopped_or(fmt::format("Compilation failed: {}", e.message)); };
  // Gets a raw pointer, so the set must outlive it; stop is declared earlier and does. It has to
  // exist before the first compile call below.
  const languages::StopsCompiles stops(stop.get());
  switch (*language) {
    case Language::C:
      target = files->work_dir() / file_id;
      if (auto r = languages::CLanguage(app).compile(source, target); !r) return compile_failed(r.error());
      break;
    case Language::Cpp:
      target = files->work_dir() / file_id;
      if (auto r = languages::CppLanguage(app).compile(source, target); !r) return compile_failed(r.error());
      break;
    case Language::Java:
      if (auto r = languages::JavaLanguage(app).compile(source, folder / "Main.class"); !r)
        return compile_failed(r.error());
      target = folder / (languages::java_class_name(*code) + ".class");
      break;
    default: break;
  }
  std::error_code ec;
  // Catches a compile that reported success but left no file at the expected path, such as a Java
  // class under another name. A failed lookup also counts as not found.
  if (!fs::exists(target, ec)) return stopped_or(fmt::format("Executable not found at: {}", debug_path(target)));

  // Turns an absent path into an error with the given wording, so the switch below can treat each
  // language alike.
  const auto interpreter = [&](Language l, std::string_view missing) -> Result<std::string> {
    auto path = compilers->get_compiler_path(l);
    if (!path) return fail(std::string(missing));
    return lossy_utf8(path->native());
  };
  std::string program;
  std::vector<std::string> program_args;
  const std::string script = lossy_utf8(target.native());
  Result<std::string> found = fail("");
  switch (*language) {
    case Language::C:
    case Language::Cpp: {
      // Makes the path absolute and resolves links. It also clears ec on success, so what the
      // exists call left there does not matter.
      auto absolute = fs::canonical(target, ec);
      if (ec) return err_text(fmt::format("Failed to get absolute path: {}", os_error_text(ec.value())));
      found = lossy_utf8(absolute.native());
      break;
    }
    case Language::Java:
      found = interpreter(Language::Java, "Java not found");
      // Java takes a class name and not a file: for Foo.class in the run's folder the arguments
      // are -cp, that folder and Foo.
      program_args = {"-cp", lossy_utf8(folder.native()), lossy_utf8(target.stem().native())};
      break;
    case Language::JavaScript:
      found = interpreter(Language::JavaScript, "Node.js not found");
      // The option has to come before the script, because node hands whatever follows the script
      // to the program. An absent sourceMaps counts as false.
      if (source_maps->value_or(false)) program_args.emplace_back("--enable-source-maps");
      program_args.push_back(script);
      break;
    case Language::PHP:
      found = interpreter(Language::PHP, "PHP not found");
      // With -n PHP reads no php.ini, so settings on the machine do not change the run.
      program_args = {"-n", script};
      break;
    case Language::Python:
      found = interpreter(Language::Python, "Python not found");
      // Unbuffered output lets a prompt without a line break appear before the program waits for
      // input.
      program_args = {"-u", script};
      break;
    case Language::PythonML:
      found = interpreter(Language::PythonML, "Python ML not found");
      program_args = {"-u", script};
      break;
  }
  if (!found) return stopped_or(found.error().message);
  program = std::move(*found);

  // The last look before the start. A Stop that arrives after it is caught by the check behind
  // spawn_process, which has to terminate a program already running.
  if (stop->closed()) return err_text(std::string(kStoppedText));
  if (auto spawned = (*manager)->spawn_process(*session_id, program, program_args); !spawned)
    return stopped_or(spawned.error().message);
  // Stopped while it was being started.
  if (stop->closed()) {
    (void)(*manager)->terminate_process(*session_id);
    return err_text(std::string(kStoppedText));
  }
  return ok_null();
}

}  // namespace

// Adds the two run commands and the two that act on a session by the id it was started with.
void register_compiler_run_commands(CommandTable& table) {
  table.add(CommandId::RunCode, CommandKind::Task, run_code);
  table.add(CommandId::RunCodeInteractive, CommandKind::Task, run_code_interactive);

  table.add(CommandId::SendProcessInput, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto id = args.text("sessionId");
    if (!id) return err_text(id.error());
    auto input = args.text("input");
    if (!input) return err_text(input.error());
    auto manager = args.injected<ProcessManager>("processManager");
    if (!manager) return err_text(manager.error());
    // The line break is added here, so the input 5 arrives as "5\n" and completes a line read, and
    // an empty input sends a blank line. Callers should not add their own.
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
