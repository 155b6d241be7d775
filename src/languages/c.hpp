#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

// C with the installed clang; the program's standard output is made unbuffered.
class CLanguage {
 public:
  explicit CLanguage(AppHandle& app) : app_handle_(app) {}
  Result<std::string> compile(const std::filesystem::path& source, const std::filesystem::path& output) const;
  Result<ExecutionResult> run(const std::filesystem::path& program, const std::optional<std::string>& input) const;

 private:
  AppHandle& app_handle_;
};

}  // namespace tamsket::languages
