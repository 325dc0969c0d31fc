#include "components/kit/file/pack/sevenz_pack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "components/base/fs/fd.h"
#include "components/base/text/utf8.h"
#include "components/kit/file/pack/pack_util.h"
#include "components/kit/file/pack/vnpack_reader.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
namespace sevenz = base::sevenz;
using UTType = pasteboard::uniform_type_identifiers::UTType;

constexpr std::size_t kStartHeaderSize = 32;
constexpr std::uint8_t kEncodedHeaderId = 0x17;

clip::IoError errno_error() { return clip::IoError::from_errno(errno); }

// The writer's own I/O failures (a full disk while finishing) keep their text.
clip::IoError archive_io_error(const sevenz::Error& e) {
  return clip::IoError::custom(clip::IoErrorKind::kOther, e.detail);
}

std::optional<std::uint64_t> stat_time(const struct statx_timestamp& t) {
  return sevenz::to_7z_time(t.tv_sec, t.tv_nsec);
}

sevenz::WriterOptions writer_options(std::uint32_t preset, std::string_view password) {
  sevenz::WriterOptions options;
  if (preset == 0) {
    options.method = sevenz::WriterOptions::Method::Copy;
  } else {
    options.method = sevenz::WriterOptions::Method::Lzma2;
    options.preset = std::min<std::uint32_t>(preset, 9);
  }
  options.password = std::string(password);
  return options;
}

// The directory an archive's names are relative to: `src` when it is a directory, else its parent.
fs::path archive_root(const fs::path& src) {
  std::error_code ec;
  if (fs::is_directory(src, ec)) return src;
  const fs::path parent = src.parent_path();
  return parent.empty() ? src : parent;
}

std::expected<void, Error> write_archive(const fs::path& src, sevenz::Output& out,
                                         std::uint32_t preset, std::string_view password) {
  auto writer =
      sevenz::Writer::create(out, writer_options(effective_preset(preset, src), password));
  if (!writer) return std::unexpected(Error(writer.error()));
  if (auto added = compress_path(src, archive_root(src), *writer); !added) return added;
  if (auto done = writer->finish(); !done) {
    return std::unexpected(Error(archive_io_error(done.error())));
  }
  return {};
}

// Whether the tree below `dir` holds an empty regular file; unreadable entries are skipped and
// symbolic links not followed.
bool holds_empty_file(const fs::path& dir) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    const fs::file_status status = it->symlink_status(entry_ec);
    if (!entry_ec && fs::is_regular_file(status) && it->file_size(entry_ec) == 0 && !entry_ec) {
      return true;
    }
  }
  return false;
}

bool conforms(const UTType& type, std::string_view identifier) {
  const UTType* other = UTType::from_identifier(identifier);
  return other && UTType::is_conforms(type, *other);
}

// Outcome of extracting an archive once with a given password.
std::expected<void, sevenz::Error> extract(sevenz::Input& in, const fs::path& dest,
                                           std::string_view password) {
  auto reader = sevenz::Reader::open(in, password);
  if (!reader) return std::unexpected(reader.error());
  return reader->extract_all(dest);
}

// The start-header test: whether the next header of an archive of `size` bytes, whose first
// 32 bytes are `start`, can be read and where it begins.
std::optional<std::uint64_t> next_header_position(const std::uint8_t (&start)[32],
                                                  std::uint64_t size) {
  if (!std::equal(start, start + 6, sevenz::kSignature)) return std::nullopt;
  auto u64_at = [&](std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | start[at + static_cast<std::size_t>(i)];
    return v;
  };
  const std::uint64_t offset = u64_at(12);
  const std::uint64_t length = u64_at(20);
  if (offset > UINT64_MAX - 33 || length == 0) return std::nullopt;
  const std::uint64_t at = offset + kStartHeaderSize;
  if (at > UINT64_MAX - length || at >= size || at + length > size) return std::nullopt;
  return at;
}

// The probe over any input: whether extracting it without a password fails for want of one.
// Without a password, only a header that needs one or a block encrypted with 7zAES can fail that
// way, so an archive whose header opens and that holds no encrypted block answers without being
// extracted; any other is extracted once into a fresh scratch directory. The scratch directory is
// made in every case (a failure to make it is the probe's failure) and always removed.
std::expected<bool, clip::IoError> probe(sevenz::Input& in,
                                         const std::optional<fs::path>& scratch_base,
                                         std::string_view prefix) {
  auto scratch = create_safe_temp_dir(scratch_base, prefix);
  if (!scratch) return std::unexpected(scratch.error());
  bool needs_password = false;
  if (auto reader = sevenz::Reader::open(in, ""); !reader) {
    needs_password = reader.error().is_password_failure();
  } else if (reader->has_encrypted_content()) {
    auto result = reader->extract_all(*scratch);
    needs_password = !result && result.error().is_password_failure();
  }
  std::error_code ec;
  fs::remove_all(*scratch, ec);
  return needs_password;
}

// The 7z steps of both unpack entries, after the signature check: find out whether a password
// is needed and extract with the right one.
std::expected<void, Error> unpack_7z(sevenz::Input& in, const fs::path& dest,
                                     const std::optional<std::string>& password, bool encrypted) {
  const bool have_password = password && !password->empty();
  if (encrypted) {
    if (!password) return std::unexpected(Error::password_not_available());
    if (auto done = extract(in, dest, *password); !done) {
      return std::unexpected(Error::decrypt_failed(done.error()));
    }
    return {};
  }
  auto done = extract(in, dest, "");
  if (done) return {};
  if (!done.error().is_password_failure()) {
    return std::unexpected(Error::corrupt_archive(done.error()));
  }
  if (!have_password) return std::unexpected(Error::encrypted_but_no_password());
  if (auto retried = extract(in, dest, *password); !retried) {
    return std::unexpected(Error::decrypt_failed(retried.error()));
  }
  return {};
}

// A file that is neither pack: the archive reader's bad-signature error, reported with six zero
// bytes whatever was found.
Error bad_signature() {
  const std::uint8_t zeros[6] = {};
  return Error(sevenz::Error::bad_signature(zeros));
}

}  // namespace

ArchiveEntryExt ArchiveEntryExt::from_path_norm(const fs::path& path, std::string_view name) {
  ArchiveEntryExt entry;
  entry.name = normalize_entry_name(name);
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_BTIME | STATX_MTIME | STATX_ATIME,
              &st) != 0) {
    return entry;
  }
  entry.is_directory = S_ISDIR(st.stx_mode);
  entry.has_data = S_ISREG(st.stx_mode);
  if (st.stx_mask & STATX_BTIME) entry.times.created = stat_time(st.stx_btime);
  if (st.stx_mask & STATX_MTIME) entry.times.modified = stat_time(st.stx_mtime);
  if (st.stx_mask & STATX_ATIME) entry.times.accessed = stat_time(st.stx_atime);
  return entry;
}

std::expected<void, Error> compress_only(const fs::path& src, sevenz::Output& out,
                                         std::uint32_t preset) {
  return write_archive(src, out, preset, "");
}

std::expected<void, Error> compress_to_path_encrypted(const fs::path& src, const fs::path& dest,
                                                      std::string_view password,
                                                      std::uint32_t preset) {
  std::error_code ec;
  if (const fs::path parent = dest.parent_path(); !parent.empty() && !fs::exists(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(Error(clip::IoError::from_errno(ec.value())));
  }
  base::UniqueFd fd(::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return std::unexpected(Error(errno_error()));
  sevenz::FileOutput out(fd.get());
  if (auto written = write_archive(src, out, preset, password); !written) return written;
  if (!fd.close()) return std::unexpected(Error(errno_error()));
  return {};
}

std::expected<void, Error> compress_path(const fs::path& path, const fs::path& root,
                                         sevenz::Writer& writer) {
  auto [root_at, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (root_at != root.end()) return std::unexpected(Error::strip_prefix("prefix not found"));
  fs::path relative;
  for (; path_at != path.end(); ++path_at) relative /= *path_at;
  const std::string name = base::text::lossy_utf8(relative.native());
  const ArchiveEntryExt entry = ArchiveEntryExt::from_path_norm(path, name);

  if (entry.is_directory) {
    if (auto added = writer.add(entry.name, true, entry.times, nullptr); !added) {
      return std::unexpected(Error(added.error()));
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return std::unexpected(Error(errno_error()));
    for (;;) {
      errno = 0;
      const dirent* item = ::readdir(dir.get());
      if (!item) {
        if (errno != 0) return std::unexpected(Error(errno_error()));
        break;
      }
      const std::string_view item_name = item->d_name;
      if (item_name == "." || item_name == "..") continue;
      const fs::path child = path / item_name;
      struct stat st {};
      if (::lstat(child.c_str(), &st) != 0) return std::unexpected(Error(errno_error()));
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      if (auto added = compress_path(child, root, writer); !added) return added;
    }
    return {};
  }

  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(Error(errno_error()));
  const int raw = fd.get();
  const sevenz::DataSource source =
      [raw](std::span<std::uint8_t> out) -> std::expected<std::size_t, sevenz::Error> {
    for (;;) {
      const ssize_t n = ::read(raw, out.data(), out.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(sevenz::Error::io("read failed", errno));
    }
  };
  if (auto added = writer.add(entry.name, false, entry.times, &source); !added) {
    return std::unexpected(Error(added.error()));
  }
  return {};
}

std::uint32_t effective_preset(std::uint32_t preset, const fs::path& src) {
  if (preset != 0) return preset;
  std::error_code ec;
  const fs::file_status status = fs::status(src, ec);
  if (!ec && fs::is_regular_file(status)) {
    const auto size = fs::file_size(src, ec);
    return !ec && size == 0 ? 1 : 0;
  }
  return holds_empty_file(src) ? 1 : 0;
}

std::pair<std::uint32_t, ContentClass> choose_lzma_preset_for_uti(const UTType& uti,
                                                                  std::uint64_t size) {
  if (conforms(uti, "public.text") || conforms(uti, "public.plain-text")) {
    const std::uint32_t preset = size < 32'768       ? 1
                                 : size < 65'536     ? 2
                                 : size < 1'048'576  ? 3
                                 : size < 67'108'864 ? 4
                                                     : 5;
    return {preset, ContentClass::Text};
  }
  if (conforms(uti, "public.image") && !conforms(uti, "com.microsoft.bmp") &&
      !conforms(uti, "public.camera-raw-image")) {
    return {0, ContentClass::Incompressible};
  }
  for (std::string_view media : {"public.archive", "public.audio", "public.video", "public.movie",
                                 "public.composite-content", "public.spreadsheet", "public.font"}) {
    if (conforms(uti, media)) return {0, ContentClass::Incompressible};
  }
  if (conforms(uti, "public.executable")) {
    return {size < 1'048'576 ? 1u : size < 16'777'216 ? 3u : 4u, ContentClass::Executable};
  }
  return {0, ContentClass::Unclassified};
}

std::expected<bool, clip::IoError> probe_requires_password(
    const fs::path& path, const std::optional<fs::path>& scratch_base) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno_error());
  auto in = sevenz::FileInput::open(fd.get());
  if (!in) return std::unexpected(archive_io_error(in.error()));
  return probe(*in, scratch_base, "7z-probe");
}

std::expected<bool, clip::IoError> is_7z_encrypted(const fs::path& path,
                                                   const std::optional<fs::path>& scratch_base) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_error());
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kStartHeaderSize) return false;
  std::uint8_t start[kStartHeaderSize];
  ssize_t n;
  do {
    n = ::read(fd.get(), start, sizeof start);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::unexpected(errno_error());
  if (static_cast<std::size_t>(n) < kStartHeaderSize) return false;
  const auto at = next_header_position(start, size);
  if (!at) return false;
  std::uint8_t first = 0;
  do {
    n = ::pread(fd.get(), &first, 1, static_cast<off_t>(*at));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::unexpected(errno_error());
  if (n == 0 || first != kEncodedHeaderId) return false;
  return probe_requires_password(path, scratch_base);
}

std::expected<void, Error> decompress_smart(const fs::path& src, const fs::path& dest,
                                            const std::optional<std::string>& password) {
  base::Bytes head(11);
  {
    base::UniqueFd fd(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(Error(errno_error()));
    std::size_t got = 0;
    while (got < head.size()) {
      const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(Error(errno_error()));
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    head.resize(got);
  }
  if (head.size() >= 8 && std::equal(head.begin(), head.begin() + 8, kVnPackMagic)) {
    if (head.size() < 11 || (head[10] & 1) != 0) {
      return std::unexpected(Error::vnpack_key_material_required());
    }
    auto unpacked = unpack_vnpack(src, dest, nullptr, std::nullopt);
    if (!unpacked) return std::unexpected(unpacked.error());
    return {};
  }
  if (head.size() < 6 || !std::equal(head.begin(), head.begin() + 6, sevenz::kSignature)) {
    return std::unexpected(bad_signature());
  }
  auto encrypted = is_7z_encrypted(src, dest);
  if (!encrypted) return std::unexpected(Error(encrypted.error()));
  base::UniqueFd fd(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(Error(errno_error()));
  auto in = sevenz::FileInput::open(fd.get());
  if (!in) return std::unexpected(Error(archive_io_error(in.error())));
  return unpack_7z(*in, dest, password, *encrypted);
}

std::expected<void, Error> decompress_smart_reader(base::ByteView data, const fs::path& dest,
                                                   const std::optional<std::string>& password) {
  if (data.size() >= 8 && std::equal(data.begin(), data.begin() + 8, kVnPackMagic)) {
    if (data.size() < 11 || (data[10] & 1) != 0) {
      return std::unexpected(Error::vnpack_key_material_required());
    }
    MemoryPackSource source(data);
    auto unpacked = decompress_vnpack(source, dest, nullptr, std::nullopt);
    if (!unpacked) return std::unexpected(unpacked.error());
    return {};
  }
  if (data.size() < 6 || !std::equal(data.begin(), data.begin() + 6, sevenz::kSignature)) {
    return std::unexpected(bad_signature());
  }
  sevenz::MemoryInput in(data);
  std::uint8_t start[kStartHeaderSize] = {};
  std::copy_n(data.begin(), std::min(data.size(), kStartHeaderSize), start);
  bool encrypted = false;
  if (data.size() >= kStartHeaderSize) {
    if (const auto at = next_header_position(start, data.size());
        at && data[*at] == kEncodedHeaderId) {
      auto probed = probe(in, dest, "reader-probe");
      if (!probed) return std::unexpected(Error(probed.error()));
      encrypted = *probed;
    }
  }
  return unpack_7z(in, dest, password, encrypted);
}

}  // namespace vantorel::kit::file::pack
