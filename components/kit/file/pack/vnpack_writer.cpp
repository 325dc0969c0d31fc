#include "components/kit/file/pack/vnpack_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/base/codec/tar.h"
#include "components/base/crypto/aead.h"
#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/base/text/utf8.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/pack/prepared_tar.h"
#include "components/kit/file/pack/tar_entries.h"
#include "components/kit/file/pack/vnpack.h"
#include "components/kit/file/temp_names.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
using clip::IoError;
using clip::IoErrorKind;

constexpr std::size_t kBufferSize = 8 * 1024;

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

// Writes the entries below `dir` (sorted by name, directories before their contents, links and
// special files skipped) into the tar stream `out`.
std::expected<void, Error> append_dir_children(ByteWriter& out, const fs::path& root,
                                               const fs::path& dir) {
  auto listed = list_bundle_entries(dir, root);
  if (!listed) return std::unexpected(listed.error());
  for (const ListedEntry& item : *listed) {
    const fs::path& path = item.path;
    const struct stat& st = item.st;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    const std::string entry_path = base::text::lossy_utf8(item.relative.native());
    if (S_ISDIR(st.st_mode)) {
      if (auto w = append_dir_entry(out, entry_path); !w) return std::unexpected(Error(w.error()));
      if (auto sub = append_dir_children(out, root, path); !sub) return sub;
      continue;
    }
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(Error(IoError::from_errno(errno)));
    auto appended =
        append_file_entry(out, fd.get(), entry_path, static_cast<std::uint64_t>(st.st_size));
    if (!appended) return std::unexpected(map_tar_write_error({appended.error().error}));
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

// Moves `tar_len` bytes of tar stream from `fd` into the pack: as they are when `key` is null,
// else sealed in 64 KiB chunks (at least one, the last marked final; chunk 0 bound to the header).
std::expected<void, Error> copy_tar_payload(
    int fd, std::uint64_t tar_len, const base::ChaCha20Poly1305Key* key,
    const std::array<std::uint8_t, kVnPackHeaderSize>& header_bytes, FinalPackWriter& out) {
  base::Bytes plain(kVnPackChunkSize);
  base::Bytes sealed;
  if (key) sealed.reserve(kVnPackSealedChunkSize);
  std::uint64_t remaining = tar_len;
  for (std::uint64_t i = 0; key || remaining > 0; ++i) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kVnPackChunkSize));
    if (auto r = read_exact(fd, std::span(plain).first(n)); !r) {
      base::secure_zero(plain);
      return std::unexpected(Error(r.error()));
    }
    remaining -= n;
    base::ByteView chunk = base::ByteView(plain).first(n);
    if (key) {
      sealed.clear();
      base::chacha20poly1305_seal(*key, chunk_nonce(i, remaining == 0),
                                  i == 0 ? header_aad(header_bytes) : base::ByteView(), chunk,
                                  sealed);
      chunk = sealed;
    }
    if (auto w = out.write_all(chunk); !w) {
      base::secure_zero(plain);
      return std::unexpected(Error(w.error()));
    }
    if (key && remaining == 0) break;
  }
  base::secure_zero(plain);
  return {};
}

// The thread that writes an encrypted pack's tar into the pipe. It owns the plan and the write
// end; the write end closes when the thread's work ends, so the reader sees the end of input.
struct TarThread {
  PreparedPack pack;
  base::UniqueFd write_end;
  std::expected<void, Error> result;
  bool panicked = false;
  pthread_t id{};

  static void* run(void* self) {
    auto* t = static_cast<TarThread*>(self);
    // A write into a pipe whose reader has gone must fail with EPIPE, not end the process.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    try {
      auto written = write_prepared_tar_into(std::move(t->pack), std::move(t->write_end));
      if (!written) t->result = std::unexpected(written.error());
    } catch (...) {
      t->panicked = true;
    }
    return nullptr;
  }
};

constexpr std::size_t kTarThreadStack = 2 * 1024 * 1024;

std::expected<void, Error> start_tar_thread(TarThread& thread) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kTarThreadStack);
  const int rc = ::pthread_create(&thread.id, &attr, &TarThread::run, &thread);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(Error(IoError::from_errno(rc)));
  return {};
}

// Seals the tar that a thread writes into a pipe; the plan moves to that thread.
std::expected<void, Error> seal_planned_tar(PreparedPack pack, std::string_view key_material,
                                            const VnPackHeader& header,
                                            const std::array<std::uint8_t, kVnPackHeaderSize>& bytes,
                                            FinalPackWriter& out) {
  const std::uint64_t tar_len = pack.plan.tar_len;
  base::ChaCha20Poly1305Key key = derive_pack_key(base::as_bytes(key_material), header);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    base::secure_zero(key);
    return std::unexpected(Error(IoError::from_errno(errno)));
  }
  base::UniqueFd read_end(fds[0]);
  auto thread = std::make_unique<TarThread>(
      TarThread{std::move(pack), base::UniqueFd(fds[1]), std::expected<void, Error>{}});
  if (auto started = start_tar_thread(*thread); !started) {
    base::secure_zero(key);
    return started;
  }
  auto sealed = copy_tar_payload(read_end.get(), tar_len, &key, bytes, out);
  base::secure_zero(key);
  // Closing the read end stops a tar thread that is still writing.
  read_end.close();
  ::pthread_join(thread->id, nullptr);
  if (thread->panicked) {
    return std::unexpected(
        Error(IoError::custom(IoErrorKind::kOther, "prepared tar thread panicked")));
  }
  if (!sealed) return sealed;
  return thread->result;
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
    if (auto w = write_to(spool_writer, end_marker); !w) return std::unexpected(Error(w.error()));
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
  if (secret) {
    base::ChaCha20Poly1305Key key = derive_pack_key(base::as_bytes(secret->key_material), header);
    auto copied = copy_tar_payload(spool->get(), tar_len, &key, header_bytes, final_writer);
    base::secure_zero(key);
    if (!copied) return std::unexpected(copied.error());
  } else if (auto copied = copy_tar_payload(spool->get(), tar_len, nullptr, header_bytes,
                                            final_writer);
             !copied) {
    return std::unexpected(copied.error());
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

std::expected<FinalPackWriter::Totals, Error> pack_prepared_vnpack_streaming(
    PreparedPack pack, const KdfSelector& selector, std::optional<std::string> key_material,
    ByteWriter& sink) {
  const std::uint64_t tar_len = pack.plan.tar_len;
  const VnPackHeader header = build_header(tar_len, key_material.has_value(), selector);
  const auto header_bytes = header.serialize();
  FinalPackWriter out(sink);
  if (auto w = out.write_all(header_bytes); !w) return std::unexpected(Error(w.error()));
  if (key_material) {
    auto sealed = seal_planned_tar(std::move(pack), *key_material, header, header_bytes, out);
    base::secure_zero(std::span(reinterpret_cast<std::uint8_t*>(key_material->data()),
                                key_material->size()));
    if (!sealed) return std::unexpected(sealed.error());
  } else {
    auto written = write_prepared_tar(pack, out.stream());
    // Every tar byte reaches the reader before the sources are checked one last time.
    if (written) {
      if (auto flushed = out.stream().flush(); !flushed) {
        written = std::unexpected(Error(flushed.error()));
      }
    }
    if (auto finished = finish_prepared_pack(std::move(pack), std::move(written)); !finished) {
      return std::unexpected(finished.error());
    }
  }
  auto totals = out.finish();
  if (!totals) return std::unexpected(totals.error());
  const std::uint64_t expected = header.payload_len + kVnPackHeaderSize;
  if (totals->written != expected) {
    return std::unexpected(Error::vnpack_corrupt(
        fmt::format("prepared pack length mismatch: wrote {}, expected {} (plan.tar_len={})",
                    totals->written, expected, tar_len)));
  }
  return totals;
}

}  // namespace vantorel::kit::file::pack
