/*
 * Counts the runs in progress and ends them together. begin hands out a Ticket whose destructor
 * lowers the count, and shutdown closes the counter, kills the groups and waits for the count to
 * reach zero or the grace to pass.
 */
#include "languages/one_shot_runs.hpp"

namespace tamsket::languages {

OneShotRuns::OneShotRuns(std::chrono::milliseconds timeout)
    : timeout_(timeout), counter_(std::make_shared<Counter>()) {}

OneShotRuns::~OneShotRuns() { shutdown(); }

OneShotRuns::Ticket::~Ticket() {
  // A moved-from ticket has no counter and must not lower the count again.
  if (!counter_) return;
  {
    std::lock_guard lock(counter_->mutex);
    --counter_->active;
  }
  counter_->cv.notify_all();
}

std::optional<OneShotRuns::Ticket> OneShotRuns::begin() {
  std::lock_guard lock(counter_->mutex);
  if (counter_->closed) return std::nullopt;
  ++counter_->active;
  return Ticket(counter_);
}

void OneShotRuns::shutdown(std::chrono::milliseconds grace) {
  {
    // Closed before the kill, so no new run gets a ticket once the killing has begun.
    std::lock_guard lock(counter_->mutex);
    counter_->closed = true;
  }
  groups_.close_and_kill();
  std::unique_lock lock(counter_->mutex);
  counter_->cv.wait_for(lock, grace, [&] { return counter_->active == 0; });
}

std::size_t OneShotRuns::active() const {
  std::lock_guard lock(counter_->mutex);
  return counter_->active;
}

std::shared_ptr<OneShotRuns> one_shot_runs(AppHandle& app) {
  if (auto managed = app.state().get<OneShotRuns>()) return managed;
  static const auto fallback = std::make_shared<OneShotRuns>();
  return fallback;
}

}  // namespace tamsket::languages
