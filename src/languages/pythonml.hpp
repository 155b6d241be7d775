#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

// Runs a source file once with Python 3 (the Python toolchain), for machine-learning programs.
class PythonMLLanguage {
 public:
  explicit PythonMLLanguage(AppHandle& app) : app_handle_(app) {}
  Result<ExecutionResult> run(const std::filesystem::path& program, const std::optional<std::string>& input) const;

 private:
  AppHandle& app_handle_;
};

}  // namespace tamsket::languages
