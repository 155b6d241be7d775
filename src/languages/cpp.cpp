/*
 * Binds the shared C-family compile and run steps to C++, with its own statement, header and
 * language standard.
 */
#include "languages/cpp.hpp"

#include "languages/c_family.hpp"

namespace tamsket::languages {

namespace {
// The statement ends in a "//" comment, so it relies on the newline unbuffer_main adds after it.
constexpr CFamily kCpp{Language::Cpp, "std::cout << std::unitbuf; // Auto-injected: Disable output buffering",
                       "iostream", "-std=c++17", "C++ compiler not found", "[CppLanguage]"};
}

Result<std::string> CppLanguage::compile(const std::filesystem::path& source,
                                         const std::filesystem::path& output) const {
  return compile_c_family(app_handle_, kCpp, source, output);
}

Result<ExecutionResult> CppLanguage::run(const std::filesystem::path& program,
                                         const std::optional<std::string>& input) const {
  return run_native(app_handle_, program, input);
}

}  // namespace tamsket::languages
