/*
 * Binds the shared C-family compile and run steps to C; only compile needs the table of C
 * settings.
 */
#include "languages/c.hpp"

#include "languages/c_family.hpp"

namespace tamsket::languages {

namespace {
// The empty fourth field means no -std flag is passed, leaving the compiler's default C standard.
constexpr CFamily kC{Language::C, "setbuf(stdout, NULL); // Auto-injected: Disable output buffering", "stdio.h", "",
                     "C compiler not found", "[CLanguage]"};
}

Result<std::string> CLanguage::compile(const std::filesystem::path& source, const std::filesystem::path& output) const {
  return compile_c_family(app_handle_, kC, source, output);
}

Result<ExecutionResult> CLanguage::run(const std::filesystem::path& program, const std::optional<std::string>& input) const {
  return run_native(app_handle_, program, input);
}

}  // namespace tamsket::languages
