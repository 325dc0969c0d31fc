#pragma once

// The shared async runtime: an Asio io_context driven by a pool of worker threads (all async
// work, coroutines, timers, sockets) plus a separate blocking pool for work that may block
// (SQLite, file-system walks, hashing, packing). Thread-safe.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::base {

namespace asio = boost::asio;

// The pools are sized for the work, not for the machine. Workers only switch between coroutines
// (anything that takes time goes to the blocking pool), so two keep them moving while one is
// busy; more only wake each other up. The blocking pool covers the busiest mix at once: a full
// database pool (4 connections) of several stores beside file walks, hashing and packing.
struct RuntimeOptions {
  std::size_t worker_threads = 2;     // 0: one per hardware thread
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
  asio::thread_pool& blocking_pool() { return blocking_; }

  // True on one of this runtime's worker threads. Blocking waits there can deadlock the pool.
  bool in_worker_thread() const;
  // True on one of this runtime's blocking-pool threads.
  bool in_blocking_thread() const;

  // Stops accepting work and joins the threads. Idempotent; the destructor calls it.
  void shutdown();

 private:
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
  asio::thread_pool blocking_{0};  // threads are our own, attached in the constructor
  std::vector<std::thread> threads_;
  std::once_flag shutdown_once_;
};

}  // namespace vantorel::base
