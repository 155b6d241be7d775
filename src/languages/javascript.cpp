/*
 * Runs a JavaScript program by giving run_script the Node.js toolchain key, the error text for a
 * missing interpreter and no options.
 */
#include "languages/javascript.hpp"

#include "languages/script.hpp"

namespace tamsket::languages {

Result<ExecutionResult> JavaScriptLanguage::run(const std::filesystem::path& program,
                                                const std::optional<std::string>& input) const {
  return run_script(app_handle_, Interpreter{Language::JavaScript, "Node.js not found", {}}, program, input);
}

}  // namespace tamsket::languages
