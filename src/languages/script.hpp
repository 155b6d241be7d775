#pragma once
// The interpreted back-ends run the source file with the toolchain's interpreter.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

struct Interpreter {
  Language language;
  std::string_view not_found;
  std::vector<std::string> options;  // before the program path
};

// The run begins (and its clock starts) before the interpreter is looked up.
Result<ExecutionResult> run_script(AppHandle& app, const Interpreter& interpreter, const std::filesystem::path& program,
                                   const std::optional<std::string>& input);

}  // namespace tamsket::languages
