/*
 * Runs posted jobs on threads added on demand, and Asio handlers on a fixed set of I/O threads.
 * Posting and the workers share the queue and idle count under one mutex, released while a job
 * runs.
 */
#include "support/runtime.hpp"

#include <new>

#include "support/log.hpp"

namespace tamsket {

ElasticPool::ElasticPool(std::size_t max_threads) : max_threads_(max_threads) {}

ElasticPool::~ElasticPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void ElasticPool::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  // The new job is already counted: with one idle worker and two jobs queued, 1 >= 2 fails and a
  // thread is added.
  if (idle_ >= queue_.size() || threads_.size() >= max_threads_) {
    lock.unlock();
    cv_.notify_one();
    return;
  }
  threads_.emplace_back([this] { worker(); });
}

void ElasticPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and drained
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (const std::bad_alloc&) {
      log::error("[runtime] task ran out of memory");
    } catch (const std::exception& e) {
      log::error("[runtime] task failed: {}", e.what());
    }
    lock.lock();
  }
}

Runtime::Runtime(std::size_t io_threads)
    : io_(static_cast<int>(io_threads)), guard_(asio::make_work_guard(io_)) {
  for (std::size_t i = 0; i < io_threads; ++i) io_threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
  guard_.reset();
  // Handlers not yet run are dropped, whereas the pools, destroyed after this body, still drain
  // their queues.
  io_.stop();
  for (auto& t : io_threads_) t.join();
}

}  // namespace tamsket
