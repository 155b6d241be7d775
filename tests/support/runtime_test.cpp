/*
 * Checks that Runtime still starts new work while many tasks block, and that its I/O context runs
 * without being driven by the caller.
 */
#include "support/runtime.hpp"

#include <atomic>
#include <latch>

#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(Runtime, ManyBlockingTasksDoNotStarveNewOnes) {
  Runtime rt;
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::latch started(100);
  // `gate` is copied into each task, so each one waits through its own handle.
  for (int i = 0; i < 100; ++i) rt.spawn([&, gate] {
      started.count_down();
      gate.wait();
    });
  started.wait();  // all 100 hold a thread
  std::promise<int> quick;
  rt.spawn([&] { quick.set_value(42); });
  EXPECT_EQ(quick.get_future().get(), 42);
  EXPECT_EQ(rt.run_blocking([] { return 7; }).get(), 7);
  // Lets the 100 waiting tasks return before the runtime is destroyed.
  release.set_value();
}

TEST(Runtime, IoContextRunsTimers) {
  Runtime rt;
  std::promise<void> fired;
  asio::steady_timer timer(rt.io(), std::chrono::milliseconds(5));
  timer.async_wait([&](const asio::error_code&) { fired.set_value(); });
  EXPECT_EQ(fired.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace tamsket
