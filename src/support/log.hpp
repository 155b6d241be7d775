#pragma once
// Levelled diagnostics. No sink is installed by default, so nothing is shown;
// tests and developers may install one. Never pass tokens or secrets.
#include <functional>
#include <string_view>

#include <fmt/format.h>

namespace tamsket::log {

enum class Level { Debug, Info, Warn, Error };

using Sink = std::function<void(Level, std::string_view)>;
void set_sink(Sink sink);
bool has_sink();
void write(Level level, std::string_view message);

template <class... Args>
void debug(fmt::format_string<Args...> f, Args&&... args) {
  if (has_sink()) write(Level::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
  if (has_sink()) write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
  if (has_sink()) write(Level::Warn, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void error(fmt::format_string<Args...> f, Args&&... args) {
  if (has_sink()) write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace tamsket::log
