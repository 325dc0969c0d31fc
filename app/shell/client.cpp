#include "app/shell/client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "app/shell/instance.h"

namespace vantorel::app::shell {

std::expected<Client, std::string> Client::connect(const std::filesystem::path& socket) {
  if (auto checked = check_socket(socket); !checked)
    return std::unexpected(checked.error().to_string());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto path = socket.string();
  if (path.size() >= sizeof address.sun_path) return std::unexpected("the socket path is too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    return std::unexpected(fmt::format("cannot make a socket: {}", std::strerror(errno)));
  }
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ECONNREFUSED)
      return std::unexpected(fmt::format("{}: no instance is running", path));
    return std::unexpected(fmt::format("cannot connect to {}: {}", path, std::strerror(errno)));
  }
  if (auto peer = check_peer(fd.get()); !peer) return std::unexpected(peer.error().to_string());
  return Client(std::move(fd));
}

std::expected<void, std::string> Client::send(const Json& request) {
  return send_raw(to_line(request));
}

std::expected<void, std::string> Client::send_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("cannot send: {}", std::strerror(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> Client::finish_sending() {
  if (::shutdown(fd_.get(), SHUT_WR) != 0) {
    return std::unexpected(fmt::format("cannot finish sending: {}", std::strerror(errno)));
  }
  return {};
}

std::expected<Json, std::string> Client::receive() {
  for (;;) {
    const auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      Json message = Json::parse(line, nullptr, false);
      if (message.is_discarded()) return std::unexpected("the server sent a line that is not JSON");
      return message;
    }
    char chunk[65536];
    const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    // A server that ends a connection while requests are still unread resets it; what it sent
    // before has been read by then, so a reset is an end like any other.
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return std::unexpected("connection closed");
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("cannot receive: {}", std::strerror(errno)));
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::expected<Json, std::string> Client::call(Json request) {
  const std::int64_t id = next_id_++;
  request["id"] = id;
  if (auto sent = send(request); !sent) {
    // A server that refuses the connection answers and closes it before reading anything, so
    // sending can fail after the refusal has arrived: that answer says more than the send error.
    auto refusal = receive();
    if (refusal && is_unaddressed_error(*refusal)) return refusal;
    return std::unexpected(sent.error());
  }
  for (;;) {
    auto message = receive();
    if (!message) return message;
    if (!message->is_object() || !message->contains("ok")) continue;  // an event
    // An error without an id answers a request the server could not read, or refuses the
    // connection; one request at a time, that is this one.
    if ((*message)["id"] == id || is_unaddressed_error(*message)) return message;
  }
}

bool Client::is_unaddressed_error(const Json& message) {
  return message.is_object() && message.value("ok", true) == false &&
         (!message.contains("id") || message["id"].is_null());
}

}  // namespace vantorel::app::shell
