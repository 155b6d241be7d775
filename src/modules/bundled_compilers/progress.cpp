/*
 * Turns install progress into JSON objects in two shapes, which differ in the key that names the
 * toolchain.
 */
#include "modules/bundled_compilers/progress.hpp"

namespace tamsket {

Json CompilerDownloadProgress::to_json() const {
  Json j = Json::object();
  j["stage"] = stage;
  j["message"] = message;
  j["progress"] = progress;
  j["currentCompiler"] = current_compiler;
  return j;
}

Json language_progress_json(std::string_view language, std::string_view message, std::uint64_t progress,
                            std::string_view stage) {
  Json j = Json::object();
  j["language"] = language;
  j["message"] = message;
  // Limited here because callers pass a wide number: 250 is sent as 100.
  j["progress"] = clamp_progress(progress);
  j["stage"] = stage;
  return j;
}

}  // namespace tamsket
