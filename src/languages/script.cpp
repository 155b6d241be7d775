/*
 * Runs a script in one pass: finds the interpreter for the language, builds the command line, runs
 * it to its end and converts the output with make_result. A failed lookup or launch comes back as
 * an error, while a failing script is an ordinary result.
 */
#include "languages/script.hpp"

#include "languages/language.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"

namespace tamsket::languages {

Result<ExecutionResult> run_script(AppHandle& app, const Interpreter& interpreter, const std::filesystem::path& program,
                                   const std::optional<std::string>& input) {
  const auto start = std::chrono::steady_clock::now();
  auto compilers = BundledCompilers::create(app);
  if (!compilers) return std::unexpected(compilers.error());
  auto exe = compilers->get_compiler_path(interpreter.language);
  if (!exe) return fail(std::string(interpreter.not_found));
  std::vector<std::string> argv{exe->string()};
  // Options must precede the program path, since interpreters pass what follows it to the script.
  argv.insert(argv.end(), interpreter.options.begin(), interpreter.options.end());
  argv.push_back(program.string());
  auto out = run_to_end(app, std::move(argv), input);
  if (!out) return std::unexpected(out.error());
  return make_result(*out, start);
}

}  // namespace tamsket::languages
