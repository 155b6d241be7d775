/*
 * Runs a program through run_script under the PythonML toolchain key, and logs the start, the
 * presence of input and the duration.
 */
#include "languages/pythonml.hpp"

#include "languages/script.hpp"
#include "support/log.hpp"

namespace tamsket::languages {

Result<ExecutionResult> PythonMLLanguage::run(const std::filesystem::path& program,
                                              const std::optional<std::string>& input) const {
  log::info("[PythonMLLanguage::run] Spawning Python ML process for: {}", program.string());
  if (input) log::info("[PythonMLLanguage::run] Writing input to stdin");
  auto result = run_script(app_handle_, Interpreter{Language::PythonML, "Python ML not found", {}}, program, input);
  // A program that exits with a failure status still yields a result and is logged here; an error
  // result is not.
  if (result) log::info("[PythonMLLanguage::run] Execution completed in {}ms", result->execution_time);
  return result;
}

}  // namespace tamsket::languages
