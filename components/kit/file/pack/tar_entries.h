#pragma once

// Pieces both tar writers of the stream pack share: the sorted listing of a bundle directory,
// the path of an entry relative to the bundle root, and the appending of one regular file held to
// the size its header declares. Internal to the pack code. Blocking; no shared state.

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"
#include "components/clip/error.h"
#include "components/kit/file/pack/error.h"
#include "components/kit/file/pack/vnpack_writer.h"

namespace vantorel::kit::file::pack {

// What every "a source changed under the writer" I/O error carries in its text, so the layers
// above can tell it from a failing disk.
inline constexpr std::string_view kSourceChangedMarker = "pack source differs from plan";

// Writes all of `data`, continuing after short writes.
std::expected<void, clip::IoError> write_to(ByteWriter& out, base::ByteView data);

// One entry of a bundle directory: its path, its path relative to the bundle root, and its own
// metadata (a symbolic link is not followed).
struct ListedEntry {
  std::filesystem::path path;
  std::filesystem::path relative;
  struct stat st {};
};

// The entries of `dir` except "." and "..", in byte order of their names. Errors: Io (the
// listing, an entry's metadata), StripPrefix "prefix not found" (`root` is not a prefix of `dir`).
std::expected<std::vector<ListedEntry>, Error> list_bundle_entries(
    const std::filesystem::path& dir, const std::filesystem::path& root);

// Reads one source file (not owned) for one tar entry and holds it to the size written in the
// header: a source that ends early or has bytes past that size fails with a kind-other error
// carrying kSourceChangedMarker and sets ended().
class ExactEntryReader {
 public:
  ExactEntryReader(int fd, std::uint64_t declared, std::string path)
      : fd_(fd), remaining_(declared), declared_(declared), path_(std::move(path)) {}

  // Up to out.size() bytes, never past the declared size; 0 once it is reached and the source
  // has nothing more.
  std::expected<std::size_t, clip::IoError> read(std::span<std::uint8_t> out);
  // Fails unless the source gave exactly the declared size and then ended.
  std::expected<void, clip::IoError> finish_exact();
  // Whether the source was found shorter or longer than declared.
  bool ended() const { return ended_; }

 private:
  std::expected<std::size_t, clip::IoError> raw_read(std::span<std::uint8_t> out);
  std::expected<void, clip::IoError> probe_end();
  clip::IoError changed(const std::string& detail);

  int fd_;
  std::uint64_t remaining_;
  std::uint64_t declared_;
  std::string path_;
  bool ended_ = false;
};

struct AppendFailure {
  clip::IoError error;
  // True when the source did not hold exactly `size` bytes (the reader's ended()).
  bool source_changed = false;
};

// Appends a regular file entry: its header blocks (mode 0644), `size` bytes read from `fd` at
// its current position, and the padding to a whole block; then checks the source ended there.
std::expected<void, AppendFailure> append_file_entry(ByteWriter& out, int fd,
                                                     const std::string& path, std::uint64_t size);

// Appends a directory entry: its header blocks (mode 0755), size 0, no data.
std::expected<void, clip::IoError> append_dir_entry(ByteWriter& out, std::string_view path);

}  // namespace vantorel::kit::file::pack
