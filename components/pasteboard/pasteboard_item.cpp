#include "components/pasteboard/pasteboard_item.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "components/base/text/display.h"

namespace vantorel::pasteboard::clipboard_sys {

namespace {

constexpr std::size_t kReadBufferSize = 8 * 1024;

// Closes the descriptor whichever way the read ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::expected<base::Bytes, Error> read_file(const std::string& path, std::size_t limit) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(Error::io(clip::IoError::from_errno(errno)));
  FileDescriptor file(fd);

  base::Bytes out;
  std::uint8_t buffer[kReadBufferSize];
  for (;;) {
    std::size_t want = sizeof(buffer);
    if (limit != 0) {
      if (out.size() >= limit) break;
      want = std::min(want, limit - out.size());
    }
    const ssize_t n = ::read(file.get(), buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io(clip::IoError::from_errno(errno)));
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

}  // namespace

const UTType* FileRef::uti() const {
  const std::filesystem::path fs_path(path);
  const auto extension = uniform_type_identifiers::path_filename_extension(fs_path);
  if (!extension) return nullptr;
  return UTType::from_filename_extension(*extension);
}

std::string FileRef::to_string() const { return base::text::debug_quote(path); }

std::expected<base::Bytes, Error> DataStorage::read_data(std::size_t limit) const {
  if (const auto* memory = bytes()) {
    const auto view = memory->view();
    const std::size_t n = limit == 0 ? view.size() : std::min(limit, view.size());
    return base::Bytes(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return read_file(file()->path, limit);
}

std::string DataStorage::to_string() const {
  if (const auto* memory = bytes()) return fmt::format("len: {}", memory->size());
  return file()->to_string();
}

std::string Data::to_string() const {
  return fmt::format("Data {{ {}: {} }}", type_identifier, storage.to_string());
}

std::string File::to_string() const {
  return fmt::format("File {{ {}: {} }}", type_identifier, file_ref.to_string());
}

const std::string& Entry::type_identifier() const {
  return data() != nullptr ? data()->type_identifier : file()->type_identifier;
}

const UTType* Entry::uti() const { return UTType::from_identifier(type_identifier()); }

std::string Entry::to_string() const {
  return data() != nullptr ? data()->to_string() : file()->to_string();
}

Entry data_entry(std::string type_identifier, base::Bytes bytes) {
  return {Data{DataStorage::in_memory(std::move(bytes)), std::move(type_identifier)}};
}

Entry data_entry(std::string type_identifier, std::string_view text) {
  return {
      Data{DataStorage::in_memory(clip::ClipBytes::from_text(text)), std::move(type_identifier)}};
}

Entry file_entry(std::string type_identifier, std::string path) {
  return {File{std::move(type_identifier), FileRef{std::move(path)}}};
}

}  // namespace vantorel::pasteboard::clipboard_sys
