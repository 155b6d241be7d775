#pragma once
// Install progress as the web interface's dialog reads it.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace tamsket {

inline constexpr std::string_view kProgressEvent = "compiler_download_progress";
inline constexpr std::string_view kProgressEventAlt = "compiler-download-progress";

// Percentages are computed wide and limited to 100 before they are narrowed.
inline std::uint8_t clamp_progress(std::uint64_t percent) {
  return static_cast<std::uint8_t>(percent > 100 ? 100 : percent);
}

struct CompilerDownloadProgress {
  std::string stage;
  std::string message;
  std::uint8_t progress = 0;
  std::string current_compiler;

  // {"currentCompiler","message","progress","stage"}: keys in byte order, compact.
  Json to_json() const;
};

// The run commands' form: "language" in place of "currentCompiler" (sent on
// kProgressEvent only, by those commands).
Json language_progress_json(std::string_view language, std::string_view message, std::uint64_t progress,
                            std::string_view stage);

}  // namespace tamsket
