#pragma once
// Windows made at run time by code, such as the PDF command's hidden window. The shell puts
// its implementation into the managed state; the headless application has none.
#include <functional>
#include <string>

#include "support/error.hpp"

namespace tamsket {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Any thread; returns once the window exists. Fails when the label names a window already.
  virtual Result<void> create_window(const std::string& label, const std::string& url, bool visible) = 0;
  // Runs `step` on the window loop with the window's web view and waits until it has run.
  virtual Result<void> run_on_webview(const std::string& label, std::function<void(void* webview)> step) = 0;
  // Asks the loop to close the window; does not wait.
  virtual Result<void> close_window(const std::string& label) = 0;
};

}  // namespace tamsket
