#include "app/shell/server.h"

#include <sys/stat.h>

#include <future>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "app/shell/instance.h"

namespace vantorel::app::shell {

namespace asio = boost::asio;
using stream_protocol = asio::local::stream_protocol;
using boost::system::error_code;

namespace {

constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

class ShellServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<Shared> shared, stream_protocol::socket socket)
      : shared_(std::move(shared)),
        strand_(socket.get_executor()),
        socket_(std::move(socket)),
        out_(strand_, shared_->options.max_pending_lines) {}

  ~Connection() {
    std::lock_guard lock(shared_->mutex);
    --shared_->count;
    shared_->ended.notify_all();
  }

  // Serves requests until the client goes or the server stops.
  void start() {
    auto self = shared_from_this();
    asio::co_spawn(strand_, read_loop(self), asio::detached);
    asio::co_spawn(strand_, write_loop(self), asio::detached);
  }

  // Answers with one error line and ends the connection.
  void refuse(std::string why) {
    auto self = shared_from_this();
    asio::co_spawn(strand_, write_loop(self), asio::detached);
    send(to_line(error_response(Json(), std::move(why))));
    finish();
  }

  // Queues one line. Thread-safe. A connection that cannot take more is closed.
  void send(std::string line) {
    if (closed_) return;
    if (!out_.try_send(error_code{}, std::move(line))) close();
  }

  // Closes the connection now; queued lines are dropped. Thread-safe; later calls do nothing.
  void close() {
    if (closed_.exchange(true)) return;
    asio::post(strand_, [self = shared_from_this()] {
      self->out_.close();
      error_code ec;
      self->socket_.close(ec);
    });
  }

 private:
  // Ends the connection once the lines queued so far are written.
  void finish() {
    if (closed_) return;
    if (!out_.try_send(error_code{}, std::string())) close();  // the empty line marks the end
  }

  void answered() {
    if (--outstanding_ == 0 && reading_done_) finish();
  }

  static asio::awaitable<void> read_loop(std::shared_ptr<Connection> self) {
    std::string buffer;
    for (;;) {
      auto [ec, n] = co_await asio::async_read_until(
          self->socket_, asio::dynamic_buffer(buffer, self->shared_->options.max_request_bytes + 1),
          '\n', kAwait);
      if (ec == asio::error::not_found) {
        // The stream cannot be resynchronised cheaply after an endless line: answer and end.
        self->send(
            to_line(error_response(Json(), fmt::format("request too large (more than {} bytes)",
                                                       self->shared_->options.max_request_bytes))));
        self->finish();
        co_return;
      }
      if (ec) break;
      std::string_view line(buffer.data(), n - 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) self->handle(line);
      buffer.erase(0, n);
    }
    // The client sent everything it will send: end once its answers are out, unless it is
    // listening for events.
    self->reading_done_ = true;
    if (self->outstanding_ == 0 && !self->subscription_.active()) self->finish();
  }

  static asio::awaitable<void> write_loop(std::shared_ptr<Connection> self) {
    for (;;) {
      auto [ec, line] = co_await self->out_.async_receive(kAwait);
      if (ec || line.empty()) break;
      auto [write_ec, written] =
          co_await asio::async_write(self->socket_, asio::buffer(line), kAwait);
      (void)written;
      if (write_ec) break;
    }
    self->closed_ = true;
    self->out_.close();
    error_code ec;
    self->socket_.shutdown(stream_protocol::socket::shutdown_both, ec);
    self->socket_.close(ec);
  }

  void handle(std::string_view line) {
    auto request = parse_request(line);
    if (!request) {
      send(to_line(error_response(request.error().id, request.error().message)));
      return;
    }
    const Json id = request->id;
    auto& host = shared_->host;
    std::visit(
        Overloaded{
            [&](InvokeRequest& invoke) {
              ++outstanding_;
              std::weak_ptr<Connection> weak = shared_from_this();
              std::string command = invoke.command;
              host.invoke(
                  std::move(invoke),
                  commands::Answer(std::move(command), [weak, id](commands::Reply reply) {
                    auto self = weak.lock();
                    if (!self) return;
                    self->send(reply_line(id, reply.ok, reply.json));
                    if (!self->closed_) asio::post(self->strand_, [self] { self->answered(); });
                  }));
            },
            [&](SubscribeRequest&) {
              if (!subscription_.active()) {
                std::weak_ptr<Connection> weak = shared_from_this();
                subscription_ = host.subscribe([weak](const Json& event) {
                  if (auto self = weak.lock()) self->send(to_line(event));
                });
              }
              send(to_line(ok_response(id, Json{{"subscribed", true}})));
            },
            [&](EmitRequest& emit) {
              auto result = host.emit(std::move(emit));
              send(to_line(result ? ok_response(id, nullptr) : error_response(id, result.error())));
            },
            [&](LaunchRequest& launch) {
              host.second_launch(std::move(launch));
              send(to_line(ok_response(id, nullptr)));
            },
            [&](PasteboardWriteRequest& write) {
              send(to_line(ok_response(id, host.pasteboard_write(std::move(write)))));
            },
            [&](PasteboardReadRequest&) { send(to_line(ok_response(id, host.pasteboard_read()))); },
            [&](StateRequest&) { send(to_line(ok_response(id, host.state()))); },
            [&](PingRequest&) { send(to_line(ok_response(id, host.ping()))); },
            [&](QuitRequest&) {
              send(to_line(ok_response(id, nullptr)));
              host.quit();
            },
        },
        request->body);
  }

  std::shared_ptr<Shared> shared_;
  asio::strand<asio::any_io_executor> strand_;
  stream_protocol::socket socket_;
  asio::experimental::concurrent_channel<void(error_code, std::string)> out_;
  std::atomic<bool> closed_ = false;
  // Touched only on the strand.
  std::size_t outstanding_ = 0;
  bool reading_done_ = false;
  platform::Subscription subscription_;
};

std::expected<std::unique_ptr<ShellServer>, std::string> ShellServer::listen(
    base::Runtime& runtime, const std::filesystem::path& socket_path, ShellHost& host,
    ServerOptions options) {
  stream_protocol::acceptor acceptor(asio::make_strand(runtime.executor()));
  error_code ec;
  const stream_protocol::endpoint endpoint(socket_path.string());
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("cannot listen on {}: {}", socket_path.string(), ec.message()));
  }
  // The directory is private already; the socket is made private too.
  if (::chmod(socket_path.c_str(), 0600) != 0) {
    std::error_code remove_ec;
    std::filesystem::remove(socket_path, remove_ec);
    return std::unexpected(fmt::format("cannot make {} private", socket_path.string()));
  }
  return std::unique_ptr<ShellServer>(new ShellServer(std::move(acceptor), socket_path,
                                                      std::make_shared<Shared>(host, options),
                                                      runtime.executor()));
}

ShellServer::ShellServer(stream_protocol::acceptor acceptor, std::filesystem::path socket_path,
                         std::shared_ptr<Shared> shared, asio::any_io_executor io)
    : acceptor_(std::move(acceptor)),
      socket_path_(std::move(socket_path)),
      shared_(std::move(shared)),
      io_(std::move(io)) {}

ShellServer::~ShellServer() {
  error_code ec;
  acceptor_.close(ec);
  std::error_code remove_ec;
  std::filesystem::remove(socket_path_, remove_ec);
}

void ShellServer::start() {
  asio::co_spawn(acceptor_.get_executor(), accept_loop(acceptor_, shared_, io_), asio::detached);
}

void ShellServer::stop(std::chrono::milliseconds grace) {
  std::call_once(stop_once_, [&] {
    std::promise<void> closed;
    asio::post(acceptor_.get_executor(), [&] {
      error_code ec;
      acceptor_.close(ec);
      closed.set_value();
    });
    closed.get_future().wait();
    std::vector<std::weak_ptr<Connection>> live;
    {
      std::lock_guard lock(shared_->mutex);
      live = shared_->live;
    }
    for (const auto& weak : live) {
      if (auto connection = weak.lock()) connection->close();
    }
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait_for(lock, grace, [&] { return shared_->count == 0; });
    lock.unlock();
    std::error_code remove_ec;
    std::filesystem::remove(socket_path_, remove_ec);
  });
}

std::size_t ShellServer::connections() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->count;
}

asio::awaitable<void> ShellServer::accept_loop(stream_protocol::acceptor& acceptor,
                                               std::shared_ptr<Shared> shared,
                                               asio::any_io_executor io) {
  for (;;) {
    // Each connection gets a strand of its own over the runtime, not the acceptor's strand.
    auto [ec, socket] = co_await acceptor.async_accept(io, kAwait);
    if (ec) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
      // Out of descriptors or similar: give the system a moment instead of spinning.
      asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
      co_await pause.async_wait(kAwait);
      continue;
    }
    if (!check_peer(socket.native_handle())) continue;  // another user: closed unanswered
    std::shared_ptr<Connection> connection;
    bool over_limit;
    {
      std::lock_guard lock(shared->mutex);
      over_limit = shared->count >= shared->options.max_connections;
      ++shared->count;
      connection = std::make_shared<Connection>(shared, std::move(socket));
      std::erase_if(shared->live, [](const auto& weak) { return weak.expired(); });
      shared->live.push_back(connection);
    }
    if (over_limit) {
      connection->refuse(
          fmt::format("too many connections (at most {})", shared->options.max_connections));
    } else {
      connection->start();
    }
  }
}

}  // namespace vantorel::app::shell
