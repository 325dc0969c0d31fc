#pragma once

// The shared async runtime: an Asio io_context driven by a pool of worker threads (all async
// work, coroutines, timers, sockets) plus a separate blocking pool for work that may block
// (SQLite, file-system walks, hashing, packing). Thread-safe.
//
// A thread of either pool that runs out of work keeps looking for more for a short while before
// it sleeps (see drive()): handing a step to a sleeping thread costs a wake-up, which on Linux
// takes far longer than a typical step (a point read in SQLite takes about 2 µs), and work that
// moves between the two pools comes back within that while.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::base {

namespace asio = boost::asio;

// How long a thread that ran out of work keeps looking for more before it sleeps.
inline constexpr std::chrono::microseconds kLookAgainFor{50};

// The blocking pool: a queue of jobs and the threads that run them. A thread that finds the queue
// empty looks again for kLookAgainFor before it sleeps, and a new job wakes a sleeping thread only
// when the threads still looking are fewer than the jobs waiting. Thread-safe.
class BlockingPool {
 public:
  // Queues `job`; it runs on one of the pool's threads. Dropped, unrun, after stop().
  void post(std::function<void()> job);
  // Runs jobs on the calling thread until stop().
  void run();
  // Ends every run() once its current job is done; drops the jobs not started.
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::atomic<std::size_t> queued_ = 0;  // jobs_.size(), for looking threads that hold no lock
  std::atomic<bool> stopped_ = false;
  std::size_t looking_ = 0;
};

// The pools are sized for the work, not for the machine. Workers only switch between coroutines
// (anything that takes time goes to the blocking pool), and one worker does that without waking
// another: every extra worker costs a wake-up on many hand-overs. Raise it only for async work
// that computes (TLS, large encodings) and must not hold up the rest. The blocking pool covers
// the busiest mix at once: a full database pool (4 connections) of several stores beside file
// walks, hashing and packing.
struct RuntimeOptions {
  std::size_t worker_threads = 1;     // 0: one per hardware thread
  std::size_t blocking_threads = 16;  // threads of the blocking pool
  std::string name = "vt-rt";         // thread name prefix (at most 15 bytes shown by the OS)
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Stops both pools and joins their threads; pending handlers are destroyed without running.
  ~Runtime();

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  BlockingPool& blocking_pool() { return blocking_; }

  // True on one of this runtime's worker threads. Blocking waits there can deadlock the pool.
  bool in_worker_thread() const;
  // True on one of this runtime's blocking-pool threads.
  bool in_blocking_thread() const;

  // Stops accepting work and joins the threads. Idempotent; the destructor calls it.
  void shutdown();

 private:
  asio::io_context io_;
  BlockingPool blocking_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
  std::vector<std::thread> threads_;
  std::once_flag shutdown_once_;
};

// Runs the handlers of `io` on this thread until `done()` is true (checked after each handler).
// With nothing ready it looks again for kLookAgainFor, then sleeps until the next handler.
void drive(asio::io_context& io, const std::function<bool()>& done);

}  // namespace vantorel::base
