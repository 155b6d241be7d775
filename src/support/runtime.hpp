#pragma once
// The asynchronous runtime: an Asio io_context on worker threads for pipe and timer I/O
// (session monitors live there, costing no thread however long a session lives), plus two
// elastic thread pools, one for command tasks and one for blocking work. Tasks here are
// plain functions that may block (an install, a one-shot run); the pools grow instead of
// queueing behind them, so one long command never holds up the others.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace tamsket {

class ElasticPool {
 public:
  explicit ElasticPool(std::size_t max_threads = 1024);
  ~ElasticPool();  // runs queued work to the end, then joins
  ElasticPool(const ElasticPool&) = delete;
  ElasticPool& operator=(const ElasticPool&) = delete;

  void post(std::function<void()> job);

 private:
  void worker();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  bool stopping_ = false;
};

class Runtime {
 public:
  // One I/O thread by default: its handlers only read, frame and hand on output, and a single
  // thread waits in the reactor and runs what it reports without waking another one first.
  explicit Runtime(std::size_t io_threads = 1);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Fire-and-forget task (command bodies, monitors).
  void spawn(std::function<void()> task) { tasks_.post(std::move(task)); }
  // Blocking work (file I/O, lab serving).
  void spawn_blocking(std::function<void()> job) { blocking_.post(std::move(job)); }

  // Runs fn on the blocking pool and returns its future.
  template <class F>
  auto run_blocking(F fn) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto fut = task->get_future();
    spawn_blocking([task] { (*task)(); });
    return fut;
  }

  asio::io_context& io() { return io_; }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> io_threads_;
  ElasticPool tasks_;
  ElasticPool blocking_;
};

}  // namespace tamsket
