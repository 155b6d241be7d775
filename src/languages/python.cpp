/*
 * Runs a Python program by giving run_script the Python toolchain key, the error text for a
 * missing interpreter and no options.
 */
#include "languages/python.hpp"

#include "languages/script.hpp"

namespace tamsket::languages {

Result<ExecutionResult> PythonLanguage::run(const std::filesystem::path& program,
                                            const std::optional<std::string>& input) const {
  return run_script(app_handle_, Interpreter{Language::Python, "Python not found", {}}, program, input);
}

}  // namespace tamsket::languages
