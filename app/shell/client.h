#pragma once

// A blocking client of the headless shell's socket, for the command-line tools and tests: it
// checks that the socket and the process behind it belong to this user, then exchanges
// requests and responses line by line. Move-only; not thread-safe.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/shell/protocol.h"
#include "components/base/fs/fd.h"

namespace vantorel::app::shell {

class Client {
 public:
  // Errors: no instance listens there, the socket or its process belongs to another user, or
  // the connection fails; the text says which.
  [[nodiscard]] static std::expected<Client, std::string> connect(
      const std::filesystem::path& socket);

  Client(Client&&) noexcept = default;
  Client& operator=(Client&&) noexcept = default;

  // Sends one request line.
  [[nodiscard]] std::expected<void, std::string> send(const Json& request);
  // Sends raw bytes as they are (tests use it for malformed input).
  [[nodiscard]] std::expected<void, std::string> send_raw(std::string_view bytes);
  // Tells the server no more requests follow; answers still arrive.
  [[nodiscard]] std::expected<void, std::string> finish_sending();
  // The next line from the server as JSON. Errors: the connection ended or was reset (the text
  // is "connection closed"), it failed, or the line is not JSON.
  [[nodiscard]] std::expected<Json, std::string> receive();
  // Sends `request` with a fresh id and returns the response that carries it, or an error
  // response without an id (the server refused the connection or could not read the request).
  // Event lines and other responses in between are skipped.
  [[nodiscard]] std::expected<Json, std::string> call(Json request);

 private:
  static bool is_unaddressed_error(const Json& message);

  explicit Client(base::UniqueFd fd) : fd_(std::move(fd)) {}
  base::UniqueFd fd_;
  std::string buffer_;
  std::int64_t next_id_ = 1;
};

}  // namespace vantorel::app::shell
