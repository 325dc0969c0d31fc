#include "app/shell/server.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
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
// What a queued line costs besides its bytes (the string and its slot in the queue), so that a
// flood of tiny lines is bounded too.
constexpr std::size_t kLineOverhead = 64;
// After a request this large, the memory it and its parsing took is handed back to the system
// instead of staying with the process.
constexpr std::size_t kReleaseMemoryAfter = std::size_t{1} << 20;

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Takes `n` from a budget shared by threads; false, taking nothing, when that would go over
// `limit`.
bool take(std::atomic<std::size_t>& held, std::size_t n, std::size_t limit) {
  std::size_t current = held.load();
  do {
    if (n > limit || current > limit - n) return false;
  } while (!held.compare_exchange_weak(current, current + n));
  return true;
}

// The bytes a connection has received and not handled yet: at most the start of one request
// line once the complete ones are handled. Storage beyond the connection's own allowance is drawn
// from the server-wide budget and given back as soon as it is not needed. Not thread-safe.
class RequestBuffer {
 public:
  enum class Growth { kGrown, kTooLarge, kBusy };

  RequestBuffer(std::atomic<std::size_t>& budget, const ServerOptions& options)
      : budget_(budget),
        options_(options),
        allowance_(std::min(options.request_bytes_per_connection, limit())) {}
  ~RequestBuffer() {
    data_.reset();
    give_back();
  }
  RequestBuffer(const RequestBuffer&) = delete;
  RequestBuffer& operator=(const RequestBuffer&) = delete;

  // Room to receive into; empty when the buffer is full (then grow()).
  std::span<char> space() {
    if (!data_) reallocate(allowance_);
    return {data_.get() + size_, capacity_ - size_};
  }
  void received(std::size_t n) { size_ += n; }
  std::string_view bytes() const { return {data_.get(), size_}; }

  // Makes room for more of an unfinished line: kTooLarge when the line is already longer than
  // a request may be, kBusy when the server-wide budget cannot lend the room.
  Growth grow() {
    if (capacity_ >= limit()) return Growth::kTooLarge;
    const std::size_t capacity = std::min(std::max(capacity_ * 2, allowance_), limit());
    const std::size_t borrow = capacity - allowance_ - borrowed_;
    if (!take(budget_, borrow, options_.max_request_bytes_in_flight)) return Growth::kBusy;
    borrowed_ += borrow;
    reallocate(capacity);
    return Growth::kGrown;
  }

  // Drops the first `n` bytes. Once what is left fits the allowance, the borrowed storage goes
  // back.
  void consume(std::size_t n) {
    if (n == 0) return;
    size_ -= n;
    std::memmove(data_.get(), data_.get() + n, size_);
    if (borrowed_ > 0 && size_ <= allowance_) {
      reallocate(allowance_);
      give_back();
    }
  }

 private:
  // Returns the borrowed storage to the budget. After a large request the allocator keeps what
  // the request and its parsing took unless told to hand it back to the system.
  void give_back() {
    budget_ -= borrowed_;
    if (borrowed_ >= kReleaseMemoryAfter) ::malloc_trim(0);
    borrowed_ = 0;
  }

  // A line of max_request_bytes and its line feed.
  std::size_t limit() const { return options_.max_request_bytes + 1; }

  void reallocate(std::size_t capacity) {
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::atomic<std::size_t>& budget_;
  const ServerOptions& options_;
  const std::size_t allowance_;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t borrowed_ = 0;
};

}  // namespace

class ShellServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<Shared> shared, stream_protocol::socket socket)
      : shared_(std::move(shared)),
        strand_(socket.get_executor()),
        socket_(std::move(socket)),
        // The queue is bounded in bytes by send(), not in lines.
        out_(strand_, std::numeric_limits<std::size_t>::max()) {
    touch();
  }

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
    const std::size_t cost = line.size() + kLineOverhead;
    const std::size_t before = pending_bytes_.fetch_add(cost);
    if (before != 0 && before + cost > shared_->options.max_pending_output_bytes) {
      close();
      return;
    }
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

  // Closes the connection if, at `now`, it has been idle for the idle timeout. Thread-safe.
  void close_if_idle(std::chrono::steady_clock::time_point now) {
    asio::post(strand_, [self = shared_from_this(), now] {
      const auto idle = now.time_since_epoch() - Duration(self->last_active_.load());
      if (self->outstanding_ == 0 && !self->subscription_.active() &&
          idle >= self->shared_->options.idle_timeout) {
        self->close();
      }
    });
  }

 private:
  using Duration = std::chrono::steady_clock::duration;

  // Ends the connection once the lines queued so far are written.
  void finish() {
    if (closed_) return;
    if (!out_.try_send(error_code{}, std::string())) close();  // the empty line marks the end
  }

  // Notes that the client did something: the idle time starts again.
  void touch() { last_active_ = shared_->options.clock->steady_now().time_since_epoch().count(); }

  void answered() {
    touch();
    if (--outstanding_ == 0 && reading_done_) finish();
  }

  void end_with_error(std::string why) {
    send(to_line(error_response(Json(), std::move(why))));
    finish();
  }

  static asio::awaitable<void> read_loop(std::shared_ptr<Connection> self) {
    const auto& options = self->shared_->options;
    RequestBuffer buffer(self->shared_->request_bytes, options);
    std::size_t scanned = 0;  // the first bytes of the buffer, known to hold no line feed
    for (;;) {
      auto space = buffer.space();
      if (space.empty()) {
        const auto growth = buffer.grow();
        if (growth == RequestBuffer::Growth::kGrown) continue;
        // The stream cannot be resynchronised cheaply inside an endless line: answer and end.
        self->end_with_error(
            growth == RequestBuffer::Growth::kTooLarge
                ? fmt::format("request too large (more than {} bytes)", options.max_request_bytes)
                : fmt::format("server busy: requests in progress hold more than {} bytes; try "
                              "again later",
                              options.max_request_bytes_in_flight));
        co_return;
      }
      auto [ec, n] =
          co_await self->socket_.async_read_some(asio::buffer(space.data(), space.size()), kAwait);
      if (ec) {
        // The client sent everything it will send. A last request without its line feed is a
        // request all the same.
        if (ec == asio::error::eof) self->handle_line(buffer.bytes());
        break;
      }
      buffer.received(n);
      std::size_t begin = 0;
      for (;;) {
        const auto bytes = buffer.bytes();
        const auto newline = bytes.find('\n', std::max(begin, scanned));
        if (newline == std::string_view::npos) break;
        self->handle_line(bytes.substr(begin, newline - begin));
        begin = newline + 1;
      }
      buffer.consume(begin);
      scanned = buffer.bytes().size();
    }
    // End once the answers are out, unless the client is listening for events.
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
      self->pending_bytes_ -= line.size() + kLineOverhead;
      self->touch();
    }
    self->closed_ = true;
    self->out_.close();
    error_code ec;
    self->socket_.shutdown(stream_protocol::socket::shutdown_both, ec);
    self->socket_.close(ec);
  }

  void handle_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return;
    touch();
    handle(line);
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
  std::atomic<std::size_t> pending_bytes_ = 0;  // queued or being written
  std::atomic<Duration::rep> last_active_ = 0;  // on the options' clock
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
  asio::co_spawn(acceptor_.get_executor(), sweep_idle(shared_),
                 asio::bind_cancellation_slot(shared_->stop_sweeping.slot(), asio::detached));
}

void ShellServer::stop(std::chrono::milliseconds grace) {
  std::call_once(stop_once_, [&] {
    std::promise<void> closed;
    asio::post(acceptor_.get_executor(), [&] {
      error_code ec;
      acceptor_.close(ec);
      shared_->stopped = true;
      shared_->stop_sweeping.emit(asio::cancellation_type::terminal);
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

std::size_t ShellServer::request_bytes_in_flight() const { return shared_->request_bytes; }

asio::awaitable<void> ShellServer::sweep_idle(std::shared_ptr<Shared> shared) {
  // A connection is closed between one and one and a half idle timeouts after its last request.
  const auto interval = std::max<base::Clock::Duration>(shared->options.idle_timeout / 2,
                                                        std::chrono::milliseconds(1));
  auto& clock = *shared->options.clock;
  while (!shared->stopped) {
    try {
      co_await clock.sleep_for(interval);
    } catch (const boost::system::system_error&) {
      co_return;  // the server stops
    }
    if (shared->stopped) co_return;
    std::vector<std::weak_ptr<Connection>> live;
    {
      std::lock_guard lock(shared->mutex);
      live = shared->live;
    }
    const auto now = clock.steady_now();
    for (const auto& weak : live) {
      if (auto connection = weak.lock()) connection->close_if_idle(now);
    }
  }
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
