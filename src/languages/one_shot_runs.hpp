#pragma once
// The one-shot runs in progress. Each run's programs (compiler and program) lead process
// groups of their own, registered here; a program is stopped at the time bound, and when
// the app ends every group still running is killed and the runs are given a moment to
// remove their files.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/app_handle.hpp"
#include "support/subprocess.hpp"

namespace tamsket::languages {

// Generous for learners' programs, short enough that an endless loop does not hang the page.
inline constexpr std::chrono::milliseconds kDefaultRunTimeout = std::chrono::seconds(60);

class OneShotRuns {
  struct Counter {
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t active = 0;
    bool closed = false;
  };

 public:
  explicit OneShotRuns(std::chrono::milliseconds timeout = kDefaultRunTimeout);
  // Ends what still runs, as `shutdown` does.
  ~OneShotRuns();
  OneShotRuns(const OneShotRuns&) = delete;
  OneShotRuns& operator=(const OneShotRuns&) = delete;

  // How long one program may run.
  std::chrono::milliseconds timeout() const { return timeout_; }
  subprocess::GroupSet& groups() { return groups_; }

  // Held by a run from its first file to the removal of its last.
  class Ticket {
   public:
    explicit Ticket(std::shared_ptr<Counter> counter) : counter_(std::move(counter)) {}
    Ticket(Ticket&&) = default;
    Ticket& operator=(Ticket&&) = default;
    ~Ticket();

   private:
    std::shared_ptr<Counter> counter_;
  };
  // Nothing once the runs were shut down.
  std::optional<Ticket> begin();

  // Kills every run's process group, refuses new runs and waits up to `grace` until the runs
  // in progress have ended (and so removed their files).
  void shutdown(std::chrono::milliseconds grace = std::chrono::seconds(10));

  std::size_t active() const;

 private:
  std::chrono::milliseconds timeout_;
  subprocess::GroupSet groups_;
  std::shared_ptr<Counter> counter_;
};

// The app's managed runs (the services put one there), else one for the whole process.
std::shared_ptr<OneShotRuns> one_shot_runs(AppHandle& app);

}  // namespace tamsket::languages
