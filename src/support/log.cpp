/*
 * Hands messages to one replaceable, process-wide sink; the atomic flag lets callers skip
 * formatting while none is installed.
 */
#include "support/log.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace tamsket::log {
namespace {
std::mutex g_mutex;
std::shared_ptr<Sink> g_sink;
std::atomic<bool> g_has_sink{false};
}  // namespace

void set_sink(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
  g_has_sink = static_cast<bool>(g_sink);
}

bool has_sink() { return g_has_sink.load(std::memory_order_relaxed); }

void write(Level level, std::string_view message) {
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(g_mutex);
    // Copied so the sink runs unlocked: it may log itself, and survives being replaced mid-call.
    sink = g_sink;
  }
  if (sink) (*sink)(level, message);
}

}  // namespace tamsket::log
