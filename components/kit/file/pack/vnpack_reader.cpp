#include "components/kit/file/pack/vnpack_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "components/base/codec/tar.h"
#include "components/base/fs/fd.h"
#include "components/base/fs/safe_tree.h"
#include "components/base/text/utf8.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBuffer = 8 * 1024;

// A plaintext payload reader. A pack error met while reading is recorded, and handed to the tar
// reader as an I/O error carrying its text; the recorded error is what the caller sees.
class PayloadReader {
 public:
  virtual ~PayloadReader() = default;
  virtual std::expected<std::size_t, clip::IoError> read(std::span<std::uint8_t> out) = 0;
  // Reads what is left of the payload and checks its end.
  virtual std::expected<void, Error> finish_verify() = 0;
  const std::optional<Error>& recorded() const { return recorded_; }

 protected:
  clip::IoError record(Error error) {
    clip::IoError io = clip::IoError::custom(clip::IoErrorKind::kInvalidData, error.to_string());
    recorded_ = std::move(error);
    return io;
  }

  // Reads and drops the rest of the payload.
  std::expected<void, Error> drain() {
    std::uint8_t sink[kCopyBuffer];
    for (;;) {
      auto n = read(sink);
      if (!n) return std::unexpected(recorded_ ? *recorded_ : Error(n.error()));
      if (*n == 0) return {};
    }
  }

  std::optional<Error> recorded_;
};

class VnPackPlainReader final : public PayloadReader {
 public:
  VnPackPlainReader(PackSource& source, std::uint64_t payload_len)
      : source_(source), payload_len_(payload_len) {}

  std::expected<std::size_t, clip::IoError> read(std::span<std::uint8_t> out) override {
    if (consumed_ == payload_len_) return 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), payload_len_ - consumed_));
    auto n = source_.read(out.first(want));
    if (!n) return std::unexpected(record(Error(n.error())));
    if (*n == 0) {
      return std::unexpected(record(Error::vnpack_corrupt(fmt::format(
          "plaintext payload was truncated: header declares payload_len={}, but only {} bytes "
          "were available",
          payload_len_, consumed_))));
    }
    consumed_ += *n;
    return n;
  }

  std::expected<void, Error> finish_verify() override {
    if (recorded_) return std::unexpected(*recorded_);
    if (auto drained = drain(); !drained) return drained;
    std::uint8_t extra = 0;
    auto n = source_.read(std::span(&extra, 1));
    if (!n) return std::unexpected(Error(n.error()));
    if (*n != 0) {
      return std::unexpected(Error::vnpack_corrupt(
          fmt::format("plaintext payload contains trailing bytes after declared payload_len={}",
                      payload_len_)));
    }
    return {};
  }

 private:
  PackSource& source_;
  std::uint64_t payload_len_;
  std::uint64_t consumed_ = 0;
};

class VnPackDecryptReader final : public PayloadReader {
 public:
  VnPackDecryptReader(PackSource& source, const base::ChaCha20Poly1305Key& key, base::ByteView aad,
                      std::uint64_t payload_len)
      : source_(source), key_(key), aad_(aad.begin(), aad.end()), payload_len_(payload_len) {
    sealed_.reserve(kVnPackSealedChunkSize);
  }
  ~VnPackDecryptReader() override {
    base::secure_zero(key_);
    base::secure_zero(plain_);
  }

  std::expected<std::size_t, clip::IoError> read(std::span<std::uint8_t> out) override {
    while (pos_ == plain_.size()) {
      if (final_seen_) return 0;
      if (auto next = next_chunk(); !next) return std::unexpected(record(next.error()));
    }
    const std::size_t n = std::min(out.size(), plain_.size() - pos_);
    std::copy_n(plain_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
    pos_ += n;
    return n;
  }

  std::expected<void, Error> finish_verify() override {
    if (recorded_) return std::unexpected(*recorded_);
    if (auto drained = drain(); !drained) return drained;
    if (!final_seen_) {
      return std::unexpected(Error::vnpack_corrupt(
          "ciphertext stream ended without a final-chunk marker (stream is truncated)"));
    }
    if (consumed_ != payload_len_) {
      return std::unexpected(Error::vnpack_corrupt(fmt::format(
          "ciphertext length {} does not match header payload_len={}", consumed_, payload_len_)));
    }
    return {};
  }

 private:
  std::expected<void, Error> next_chunk() {
    sealed_.clear();
    if (held_) {
      sealed_.push_back(*held_);
      held_.reset();
    }
    bool at_end = false;
    std::uint8_t buffer[kCopyBuffer];
    while (sealed_.size() < kVnPackSealedChunkSize) {
      const std::size_t want = std::min(sizeof buffer, kVnPackSealedChunkSize - sealed_.size());
      auto n = source_.read(std::span(buffer, want));
      if (!n) return std::unexpected(Error(n.error()));
      if (*n == 0) {
        at_end = true;
        break;
      }
      sealed_.insert(sealed_.end(), buffer, buffer + *n);
    }
    bool final_chunk = at_end;
    if (at_end && sealed_.size() < kVnPackTagSize) {
      return std::unexpected(Error::vnpack_corrupt(fmt::format(
          "ciphertext chunk {} is {} bytes, shorter than the tag length {}; stream is truncated",
          counter_, sealed_.size(), kVnPackTagSize)));
    }
    if (!at_end) {
      // A full chunk is the final one when nothing follows it.
      std::uint8_t ahead = 0;
      auto n = source_.read(std::span(&ahead, 1));
      if (!n) return std::unexpected(Error(n.error()));
      if (*n == 0) {
        final_chunk = true;
      } else {
        held_ = ahead;
      }
    }
    const base::ByteView aad = counter_ == 0 ? base::ByteView(aad_) : base::ByteView();
    auto plain =
        base::chacha20poly1305_open(key_, chunk_nonce(counter_, final_chunk), aad, sealed_);
    if (!plain) return std::unexpected(Error::aead());
    base::secure_zero(plain_);
    plain_ = std::move(*plain);
    pos_ = 0;
    consumed_ += sealed_.size();
    ++counter_;
    final_seen_ = final_chunk;
    return {};
  }

  PackSource& source_;
  base::ChaCha20Poly1305Key key_;
  base::Bytes aad_;
  std::uint64_t payload_len_;
  base::Bytes sealed_;
  base::Bytes plain_;
  std::size_t pos_ = 0;
  std::uint64_t counter_ = 0;
  std::uint64_t consumed_ = 0;
  std::optional<std::uint8_t> held_;
  bool final_seen_ = false;
};

Error tree_io_error(const base::fs::TreeError& e) {
  return Error(clip::IoError::from_errno(e.errnum));
}

std::vector<std::string> components_of(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// Writes the tar entries of the payload below `dest`.
std::expected<void, Error> unpack_tar_store(PayloadReader& payload, const fs::path& dest) {
  std::error_code ec;
  fs::create_directories(dest, ec);
  if (ec) return std::unexpected(Error(clip::IoError::from_errno(ec.value())));
  base::UniqueFd root(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return std::unexpected(Error(clip::IoError::from_errno(errno)));

  base::tar::Reader tar(
      [&payload](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
        auto n = payload.read(out);
        if (!n) return std::unexpected(n.error().to_string());
        return *n;
      });
  auto malformed = [](const base::tar::ReadError& e) {
    return Error::vnpack_corrupt(
        fmt::format("failed to parse tar entry (malformed archive): {}", e.text));
  };
  std::uint8_t buffer[kCopyBuffer];
  for (;;) {
    auto next = tar.next();
    if (!next) return std::unexpected(malformed(next.error()));
    if (!*next) return {};
    const base::tar::Entry& entry = **next;
    if (entry.type != base::tar::kRegular && entry.type != base::tar::kDirectory) {
      return std::unexpected(Error::vnpack_corrupt(fmt::format(
          "rejected non-regular tar entry type {} (symlinks, hardlinks, and device nodes are not "
          "written)",
          base::tar::type_name(entry.type))));
    }
    if (entry.pax_error) {
      return std::unexpected(
          Error(clip::IoError::custom(clip::IoErrorKind::kInvalidData, *entry.pax_error)));
    }
    for (const auto& [key, value] : entry.pax) {
      if (key.starts_with("GNU.sparse.")) {
        return std::unexpected(Error::vnpack_corrupt(fmt::format(
            "rejected sparse entry: this writer never emits `GNU.sparse.*` extension records "
            "(found `{}`)",
            base::text::lossy_utf8(key))));
      }
    }
    if (!base::tar::is_normal_relative_path(entry.path)) {
      return std::unexpected(Error::vnpack_corrupt(fmt::format(
          "rejected unsafe entry path (absolute path or contains `..`): {}", entry.path)));
    }
    const std::vector<std::string> parts = components_of(entry.path);
    if (entry.type == base::tar::kDirectory) {
      auto dir = base::fs::open_directory_below(root.get(), parts);
      if (!dir) return std::unexpected(tree_io_error(dir.error()));
      continue;
    }
    // Never set-id, sticky or executable, whatever the header says.
    const mode_t mode = entry.mode ? (*entry.mode & 0777 & ~0111u) : 0644;
    auto file = base::fs::create_file_below(root.get(), parts, 0666, false);
    if (!file) return std::unexpected(tree_io_error(file.error()));
    for (;;) {
      auto n = tar.read_data(buffer);
      if (!n) return std::unexpected(malformed(n.error()));
      if (*n == 0) break;
      if (!base::write_all(file->get(), base::ByteView(buffer, *n))) {
        return std::unexpected(Error(clip::IoError::from_errno(errno)));
      }
    }
    if (::fchmod(file->get(), mode) != 0 || !file->close()) {
      return std::unexpected(Error(clip::IoError::from_errno(errno)));
    }
  }
}

}  // namespace

std::expected<void, clip::IoError> FilePackSource::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) return std::unexpected(clip::IoError::from_errno(errno));
  return {};
}

std::expected<std::size_t, clip::IoError> FilePackSource::read(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(fd_, out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(clip::IoError::from_errno(errno));
  }
}

std::expected<std::size_t, clip::IoError> MemoryPackSource::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), data_.size() - pos_);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
  pos_ += n;
  return n;
}

std::expected<KdfSelector, Error> decompress_vnpack(
    PackSource& source, const fs::path& dest, const KeyMaterialProvider* provider,
    std::optional<std::string_view> expected_selector) {
  if (auto rewound = source.rewind(); !rewound) return std::unexpected(Error(rewound.error()));
  std::array<std::uint8_t, kVnPackHeaderSize> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    auto n = source.read(std::span(bytes).subspan(got));
    std::optional<std::string> failure;
    if (!n) {
      failure = n.error().to_string();
    } else if (*n == 0) {
      failure = "failed to fill whole buffer";
    }
    if (failure) {
      return std::unexpected(Error::vnpack_corrupt(
          fmt::format("header read failed (less than {}B): {}", kVnPackHeaderSize, *failure)));
    }
    got += *n;
  }
  auto header = VnPackHeader::parse(bytes);
  if (!header) return std::unexpected(header.error());
  const std::string actual(header->kdf_selector.to_string());
  if (expected_selector && *expected_selector != actual) {
    return std::unexpected(
        Error::vnpack_identity_mismatch(std::string(*expected_selector), actual));
  }

  std::unique_ptr<PayloadReader> payload;
  if (header->encrypted()) {
    std::optional<base::Bytes> material;
    if (provider && *provider) material = (*provider)(header->kdf_selector);
    if (!material) return std::unexpected(Error::encrypted_but_no_password());
    const base::ChaCha20Poly1305Key key = derive_pack_key(*material, *header);
    base::secure_zero(*material);
    payload =
        std::make_unique<VnPackDecryptReader>(source, key, header_aad(bytes), header->payload_len);
  } else {
    payload = std::make_unique<VnPackPlainReader>(source, header->payload_len);
  }
  auto unpacked = unpack_tar_store(*payload, dest);
  if (payload->recorded()) return std::unexpected(*payload->recorded());
  if (!unpacked) return std::unexpected(unpacked.error());
  if (auto verified = payload->finish_verify(); !verified) {
    return std::unexpected(verified.error());
  }
  return header->kdf_selector;
}

std::expected<KdfSelector, Error> unpack_vnpack(const fs::path& path, const fs::path& dest,
                                                const KeyMaterialProvider* provider,
                                                std::optional<std::string_view> expected_selector) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(Error(clip::IoError::from_errno(errno)));
  FilePackSource source(fd.get());
  return decompress_vnpack(source, dest, provider, expected_selector);
}

}  // namespace vantorel::kit::file::pack
