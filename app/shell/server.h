#pragma once

// The headless shell's socket server: accepts connections of this user on the instance's Unix
// socket, reads requests line by line (protocol.h), hands them to the host and writes the
// answers and, for subscribed clients, the pushed events. Connections are served concurrently,
// and so are the requests of one connection; each is answered by its id.
//
// What a client can make the server hold is bounded: the number of connections, the size of a
// request, the request bytes all connections hold at once while they read and parse (parsing
// takes many times a request's size), the answers and events waiting for a client that does not
// read, and the time a connection may sit without sending a request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/local/stream_protocol.hpp>

#include "app/commands/invocation.h"
#include "app/shell/protocol.h"
#include "components/base/async/clock.h"
#include "components/base/async/runtime.h"
#include "components/platform/subscription.h"

namespace vantorel::app::shell {

// What the server serves. Implemented by the application. Every call may come from any runtime
// worker thread, several at once.
class ShellHost {
 public:
  virtual ~ShellHost() = default;

  // Runs a command; `answer` gets exactly one reply, now or later, from any thread.
  virtual void invoke(InvokeRequest request, commands::Answer answer) = 0;
  // Emits an event to the windows (and every subscriber). The error text says why not.
  virtual std::expected<void, std::string> emit(EmitRequest request) = 0;
  // A second launch hands over its arguments.
  virtual void second_launch(LaunchRequest request) = 0;
  // Another application copies: the pasteboard is replaced. The result is the pasteboard's JSON.
  virtual Json pasteboard_write(PasteboardWriteRequest request) = 0;
  virtual Json pasteboard_read() = 0;
  virtual Json state() = 0;
  virtual Json ping() = 0;
  // Asks the application to end, as a termination signal would.
  virtual void quit() = 0;
  // Hears every pushed event until the subscription ends. The listener must not block.
  virtual platform::Subscription subscribe(std::function<void(const Json& event)> listener) = 0;
};

struct ServerOptions {
  // Connections beyond this are answered "too many connections" and closed.
  std::size_t max_connections = 64;
  // The longest request line; a longer one is answered with an error and ends the connection.
  std::size_t max_request_bytes = kMaxRequestBytes;
  // Request bytes each connection may buffer without drawing on the shared budget below.
  std::size_t request_bytes_per_connection = std::size_t{64} << 10;
  // Request bytes all connections together may buffer beyond their own allowance. A connection
  // whose request would go over is answered "server busy" and closed.
  std::size_t max_request_bytes_in_flight = 2 * kMaxRequestBytes;
  // Bytes of answers and events waiting to be written to one connection. A client that falls
  // further behind is disconnected rather than allowed to hold memory without bound; one line
  // larger than this is still written when nothing else waits.
  std::size_t max_pending_output_bytes = std::size_t{16} << 20;
  // A connection that for this long neither completes a request nor takes an answer, and that
  // waits for no answer and has not subscribed to events, is closed, so that idle clients cannot
  // use up the connections.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(10);
  std::shared_ptr<base::Clock> clock = base::SystemClock::instance();
};

// Thread-safe. Shut down in this order: stop(), shut the runtime down, destroy the server,
// destroy the runtime, and only then the host.
class ShellServer {
 public:
  // Binds the socket (mode 0600) at `socket_path`, which must not exist. Errors: the bind or
  // listen fails; the text says why.
  [[nodiscard]] static std::expected<std::unique_ptr<ShellServer>, std::string> listen(
      base::Runtime& runtime, const std::filesystem::path& socket_path, ShellHost& host,
      ServerOptions options = {});

  ~ShellServer();

  // Starts accepting connections.
  void start();
  // Stops accepting, closes every connection (their clients see the end of the stream) and
  // removes the socket file. Waits at most `grace` for the connections to finish. Must not be
  // called on a runtime worker thread. Idempotent.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

  std::size_t connections() const;
  // Request bytes the connections hold beyond their own allowance (see ServerOptions).
  std::size_t request_bytes_in_flight() const;

 private:
  class Connection;
  friend class Connection;

  // What connections share with the server. Connections keep it alive, so they may end after
  // the server object is gone (while the runtime tears down their tasks).
  struct Shared {
    Shared(ShellHost& host, ServerOptions options) : host(host), options(options) {}
    ShellHost& host;
    ServerOptions options;
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::weak_ptr<Connection>> live;
    std::size_t count = 0;
    std::atomic<std::size_t> request_bytes = 0;  // drawn from max_request_bytes_in_flight
    // Touched only on the acceptor's strand.
    bool stopped = false;
    boost::asio::cancellation_signal stop_sweeping;
  };

  ShellServer(boost::asio::local::stream_protocol::acceptor acceptor,
              std::filesystem::path socket_path, std::shared_ptr<Shared> shared,
              boost::asio::any_io_executor io);

  static boost::asio::awaitable<void> accept_loop(
      boost::asio::local::stream_protocol::acceptor& acceptor, std::shared_ptr<Shared> shared,
      boost::asio::any_io_executor io);
  // Closes idle connections until the server stops.
  static boost::asio::awaitable<void> sweep_idle(std::shared_ptr<Shared> shared);

  boost::asio::local::stream_protocol::acceptor acceptor_;
  std::filesystem::path socket_path_;
  std::shared_ptr<Shared> shared_;
  boost::asio::any_io_executor io_;
  std::once_flag stop_once_;
};

}  // namespace vantorel::app::shell
