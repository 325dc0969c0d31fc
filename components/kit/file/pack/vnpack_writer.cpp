#include "components/kit/file/pack/vnpack_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/base/codec/tar.h"
#include "components/base/crypto/aead.h"
#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/base/text/utf8.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/pack/vnpack.h"
#include "components/kit/file/temp_names.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
using clip::IoError;
using clip::IoErrorKind;

constexpr std::size_t kBufferSize = 8 * 1024;
constexpr std::string_view kChangedMarker = "pack source differs from plan";

// An I/O error with the kind of `cause` and a message around its text.
IoError annotate(const IoError& cause, std::string message) {
  return IoError::custom(cause.kind(), std::move(message));
}

// Writes through an 8 KiB buffer to a file descriptor (not owned).
class BufferedFileWriter final : public ByteWriter {
 public:
  explicit BufferedFileWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }
  std::expected<std::size_t, IoError> write(base::ByteView data) override {
    if (buffer_.size() + data.size() > kBufferSize) {
      if (auto f = flush_buffer(); !f) return std::unexpected(f.error());
    }
    if (data.size() >= kBufferSize) {
      if (!base::write_all(fd_, data)) return std::unexpected(IoError::from_errno(errno));
    } else {
      buffer_.insert(buffer_.end(), data.begin(), data.end());
    }
    return data.size();
  }
  std::expected<void, IoError> flush() override { return flush_buffer(); }

 private:
  std::expected<void, IoError> flush_buffer() {
    if (!buffer_.empty() && !base::write_all(fd_, buffer_)) {
      return std::unexpected(IoError::from_errno(errno));
    }
    buffer_.clear();
    return {};
  }
  int fd_;
  base::Bytes buffer_;
};

// Reads one source file for one tar entry and holds it to the size written in the header.
class ExactEntryReader {
 public:
  ExactEntryReader(int fd, std::uint64_t declared, std::string path)
      : fd_(fd), remaining_(declared), declared_(declared), path_(std::move(path)) {}

  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) {
    if (remaining_ == 0) {
      auto more = probe_end();
      if (!more) return std::unexpected(more.error());
      return 0;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
    auto n = raw_read(out.first(want));
    if (!n) return n;
    if (*n == 0) {
      return std::unexpected(
          changed(fmt::format("read only {} bytes before EOF (file became shorter during packing)",
                              declared_ - remaining_)));
    }
    remaining_ -= *n;
    return n;
  }

  std::expected<void, IoError> finish_exact() {
    if (remaining_ > 0) {
      return std::unexpected(changed(fmt::format(
          "read only {} bytes (file became shorter during packing)", declared_ - remaining_)));
    }
    return probe_end();
  }

 private:
  std::expected<std::size_t, IoError> raw_read(std::span<std::uint8_t> out) {
    for (;;) {
      const ssize_t n = ::read(fd_, out.data(), out.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
  }
  std::expected<void, IoError> probe_end() {
    std::uint8_t byte = 0;
    auto n = raw_read(std::span(&byte, 1));
    if (!n) return std::unexpected(n.error());
    if (*n != 0) {
      return std::unexpected(changed("source has more bytes (file became longer during packing)"));
    }
    return {};
  }
  IoError changed(const std::string& detail) const {
    return IoError::custom(
        IoErrorKind::kOther,
        fmt::format("{} ({}): declared {} bytes, {}", kChangedMarker, path_, declared_, detail));
  }

  int fd_;
  std::uint64_t remaining_;
  std::uint64_t declared_;
  std::string path_;
};

Error from_append_error(const IoError& e) {
  const std::string text = e.to_string();
  if (text.find(kChangedMarker) != std::string::npos)
    return Error::source_changed_during_pack(text);
  return Error(e);
}

std::expected<void, Error> write_to(ByteWriter& out, base::ByteView data) {
  while (!data.empty()) {
    auto n = out.write(data);
    if (!n) return std::unexpected(Error(n.error()));
    data = data.subspan(*n);
  }
  return {};
}

// Writes the entries below `dir` (sorted by name, directories before their contents, links and
// special files skipped) into the tar stream `out`.
std::expected<void, Error> append_dir_children(ByteWriter& out, const fs::path& root,
                                               const fs::path& dir) {
  std::vector<std::string> names;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return std::unexpected(Error(IoError::from_errno(errno)));
    for (;;) {
      errno = 0;
      const dirent* item = ::readdir(d.get());
      if (!item) {
        if (errno != 0) return std::unexpected(Error(IoError::from_errno(errno)));
        break;
      }
      const std::string_view name = item->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
  std::stable_sort(names.begin(), names.end());
  std::uint8_t buffer[kBufferSize];
  for (const std::string& name : names) {
    const fs::path path = dir / name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(Error(IoError::from_errno(errno)));
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    auto [root_at, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (root_at != root.end()) return std::unexpected(Error::strip_prefix("prefix not found"));
    fs::path relative;
    for (; path_at != path.end(); ++path_at) relative /= *path_at;
    const std::string entry_path = base::text::lossy_utf8(relative.native());
    if (S_ISDIR(st.st_mode)) {
      const base::Bytes header =
          base::tar::gnu_header_blocks(entry_path, base::tar::kDirectory, 0, 0755);
      if (auto w = write_to(out, header); !w) return w;
      if (auto sub = append_dir_children(out, root, path); !sub) return sub;
      continue;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(Error(IoError::from_errno(errno)));
    const base::Bytes header =
        base::tar::gnu_header_blocks(entry_path, base::tar::kRegular, size, 0644);
    if (auto w = write_to(out, header); !w) return w;
    ExactEntryReader reader(fd.get(), size, entry_path);
    for (;;) {
      auto n = reader.read(buffer);
      if (!n) return std::unexpected(from_append_error(n.error()));
      if (*n == 0) break;
      if (auto w = write_to(out, base::ByteView(buffer, *n)); !w) return w;
    }
    const base::Bytes padding(base::tar::padding_for(size), 0);
    if (auto w = write_to(out, padding); !w) return w;
    if (auto exact = reader.finish_exact(); !exact) {
      return std::unexpected(from_append_error(exact.error()));
    }
  }
  return {};
}

// An unnamed file for the tar spool: beside the bundle when possible, else in the temporary
// directory.
std::expected<base::UniqueFd, IoError> open_spool(const fs::path& bundle_dir) {
  fs::path near = bundle_dir.parent_path();
  if (near.empty()) near = ".";
  base::UniqueFd fd(::open(near.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  fd = base::UniqueFd(::open(ec ? "/tmp" : tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  const IoError cause = IoError::from_errno(errno);
  return std::unexpected(annotate(
      cause, fmt::format("unable to create a temporary file for packing (disk may be full): {}",
                         cause.to_string())));
}

// A hidden temporary file beside `dest`, removed unless released.
class TempOutput {
 public:
  static std::expected<TempOutput, IoError> create(const fs::path& dest) {
    fs::path dir = dest.parent_path();
    if (dir.empty()) dir = ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
      const fs::path path = dir / random_temp_name(".vn-pack-out-");
      base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (fd.valid()) return TempOutput(path, std::move(fd));
      if (errno != EEXIST) break;
    }
    const IoError cause = IoError::from_errno(errno);
    return std::unexpected(annotate(
        cause, fmt::format("建不出打包输出的临时文件（磁盘空间不足？）：{}", cause.to_string())));
  }
  TempOutput(TempOutput&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::move(other.fd_)), keep_(other.keep_) {
    other.keep_ = true;
  }
  ~TempOutput() {
    if (!keep_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }
  std::expected<void, IoError> publish(const fs::path& dest) {
    if (::rename(path_.c_str(), dest.c_str()) != 0)
      return std::unexpected(IoError::from_errno(errno));
    keep_ = true;
    return {};
  }

 private:
  TempOutput(fs::path path, base::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  fs::path path_;
  base::UniqueFd fd_;
  bool keep_ = false;
};

std::expected<std::size_t, IoError> read_exact(int fd, std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) {
      return std::unexpected(
          IoError::simple(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"));
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::expected<std::size_t, IoError> HashingWriter::write(base::ByteView data) {
  auto n = inner_.write(data);
  if (!n) return n;
  if (written_ > UINT64_MAX - *n) {
    return std::unexpected(IoError::custom(IoErrorKind::kOther, "pack length overflow"));
  }
  hasher_.update(data.first(*n));
  written_ += *n;
  return n;
}

std::expected<void, IoError> HashingWriter::write_all(base::ByteView data) {
  while (!data.empty()) {
    auto n = write(data);
    if (!n) return std::unexpected(n.error());
    if (*n == 0)
      return std::unexpected(IoError::simple(IoErrorKind::kOther, "failed to write whole buffer"));
    data = data.subspan(*n);
  }
  return {};
}

std::expected<FinalPackWriter::Totals, Error> FinalPackWriter::finish() {
  if (auto flushed = hashing_.flush(); !flushed) {
    return std::unexpected(Error(
        annotate(flushed.error(), fmt::format("final pack flush failed (disk may be full): {}",
                                              flushed.error().to_string()))));
  }
  return Totals{hashing_.hasher().finalize(), hashing_.written()};
}

std::expected<VnPackWritten, Error> compress_to_path_vnpack(const fs::path& bundle_dir,
                                                            std::string_view bundle_id,
                                                            const fs::path& dest,
                                                            const bundle::PackSecret* secret,
                                                            std::uint64_t source_bytes) {
  auto selector = KdfSelector::create(secret ? std::string_view(secret->selector) : bundle_id);
  if (!selector) return std::unexpected(selector.error());
  auto output = TempOutput::create(dest);
  if (!output) return std::unexpected(Error(output.error()));

  std::error_code ec;
  if (!fs::is_directory(bundle_dir, ec)) {
    if (ec && ec != std::errc::no_such_file_or_directory) {
      return std::unexpected(Error(IoError::from_errno(ec.value())));
    }
    return std::unexpected(Error(IoError::custom(
        IoErrorKind::kInvalidInput,
        fmt::format("vn-pack source must be a directory (bundle root): {}", bundle_dir.string()))));
  }
  auto spool = open_spool(bundle_dir);
  if (!spool) return std::unexpected(Error(spool.error()));
  {
    BufferedFileWriter spool_writer(spool->get());
    if (!fs::is_symlink(bundle_dir, ec)) {
      if (auto tar = append_dir_children(spool_writer, bundle_dir, bundle_dir); !tar) {
        return std::unexpected(tar.error());
      }
    }
    const base::Bytes end_marker(base::tar::kEndMarkerSize, 0);
    if (auto w = write_to(spool_writer, end_marker); !w) return std::unexpected(w.error());
    if (auto flushed = spool_writer.flush(); !flushed) {
      return std::unexpected(Error(annotate(
          flushed.error(), fmt::format("packing temporary file flush failed (disk may be full): {}",
                                       flushed.error().to_string()))));
    }
  }
  struct stat st {};
  if (::fstat(spool->get(), &st) != 0 || ::lseek(spool->get(), 0, SEEK_SET) < 0) {
    return std::unexpected(Error(IoError::from_errno(errno)));
  }
  const auto tar_len = static_cast<std::uint64_t>(st.st_size);
  const VnPackHeader header = build_header(tar_len, secret != nullptr, *selector);
  const auto header_bytes = header.serialize();

  BufferedFileWriter out_writer(output->fd());
  FinalPackWriter final_writer(out_writer);
  if (auto w = final_writer.write_all(header_bytes); !w) return std::unexpected(Error(w.error()));
  base::Bytes plain(kVnPackChunkSize);
  std::uint64_t remaining = tar_len;
  if (secret) {
    base::ChaCha20Poly1305Key key = derive_pack_key(base::as_bytes(secret->key_material), header);
    base::Bytes sealed;
    sealed.reserve(kVnPackSealedChunkSize);
    for (std::uint64_t i = 0;; ++i) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kVnPackChunkSize));
      if (auto r = read_exact(spool->get(), std::span(plain).first(n)); !r) {
        base::secure_zero(key);
        return std::unexpected(Error(r.error()));
      }
      remaining -= n;
      sealed.clear();
      base::chacha20poly1305_seal(key, chunk_nonce(i, remaining == 0),
                                  i == 0 ? header_aad(header_bytes) : base::ByteView(),
                                  base::ByteView(plain).first(n), sealed);
      if (auto w = final_writer.write_all(sealed); !w) {
        base::secure_zero(key);
        return std::unexpected(Error(w.error()));
      }
      if (remaining == 0) break;
    }
    base::secure_zero(key);
    base::secure_zero(plain);
  } else {
    while (remaining > 0) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kVnPackChunkSize));
      if (auto r = read_exact(spool->get(), std::span(plain).first(n)); !r) {
        return std::unexpected(Error(r.error()));
      }
      remaining -= n;
      if (auto w = final_writer.write_all(base::ByteView(plain).first(n)); !w) {
        return std::unexpected(Error(w.error()));
      }
    }
  }
  auto totals = final_writer.finish();
  if (!totals) return std::unexpected(totals.error());
  if (totals->written != header.payload_len + kVnPackHeaderSize) {
    return std::unexpected(Error::vnpack_corrupt(
        fmt::format("final pack length mismatch: wrote {}, format arithmetic produced {}",
                    totals->written, header.payload_len + kVnPackHeaderSize)));
  }
  spool->close();
  if (::fstat(output->fd(), &st) != 0) return std::unexpected(Error(IoError::from_errno(errno)));
  if (static_cast<std::uint64_t>(st.st_size) != totals->written) {
    return std::unexpected(Error::vnpack_corrupt(
        fmt::format("最终 pack 落盘大小 {} 与写入统计 {} 不符", st.st_size, totals->written)));
  }
  if (auto published = output->publish(dest); !published) {
    return std::unexpected(Error(annotate(
        published.error(), fmt::format("发布最终 pack 失败：{}", published.error().to_string()))));
  }
  base::log::debug("vantorel_kit::file::bundle::package",
                   {{"event", "pack.completed"},
                    {"format", "vnpack"},
                    {"clip", bundle::short_id(bundle_id)},
                    {"encrypted", secret != nullptr},
                    {"source_bytes", source_bytes},
                    {"bytes", totals->written}},
                   "");
  return VnPackWritten{dest, totals->written, totals->digest};
}

}  // namespace vantorel::kit::file::pack
