#pragma once

// Tar streams: GNU headers as GNU tar writes them (with long-name records for long paths) and a
// strict reader that applies GNU long names and PAX path records, checks header checksums and
// stops at the first zero block. The reader pulls from a caller's function and never holds more
// than one header block and one bounded name or PAX record. Not thread-safe (one user at a time).

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/base/bytes.h"

namespace vantorel::base::tar {

inline constexpr std::size_t kBlockSize = 512;
// Two zero blocks end an archive.
inline constexpr std::size_t kEndMarkerSize = 2 * kBlockSize;

inline constexpr char kRegular = '0';
inline constexpr char kDirectory = '5';

// The header blocks of one entry, in GNU form: a long-name record first when `path` does not fit
// the 100-byte name field, then the header with `type`, `size` and `mode`; uid, gid and mtime 0,
// no user or group names. Data (padded to 512 bytes) follows it in the stream.
Bytes gnu_header_blocks(std::string_view path, char type, std::uint64_t size, std::uint32_t mode);

// Zero bytes that pad `size` bytes of entry data to a whole block.
inline std::size_t padding_for(std::uint64_t size) {
  return static_cast<std::size_t>((kBlockSize - size % kBlockSize) % kBlockSize);
}

// Whether `path` is a relative path of normal components only: non-empty, no leading "/", no
// empty, "." or ".." component.
bool is_normal_relative_path(std::string_view path);

// The name of a type flag in messages: "Regular", "Directory", "Link", "Symlink", "Char",
// "Block", "Fifo", "Continuous", "GNUSparse", "XGlobalHeader", "XHeader", "GNULongName",
// "GNULongLink", or "Other(0x..)".
std::string type_name(char type);

struct ReadError {
  // True when the source's pull function failed (its text is passed on unchanged); false for a
  // malformed archive.
  bool from_source = false;
  std::string text;
};

struct Entry {
  char type = kRegular;               // the old NUL type is reported as kRegular
  std::string path;                   // after GNU long names and PAX "path" records
  std::optional<std::uint32_t> mode;  // none when the field cannot be read
  std::uint64_t size = 0;
  // The entry's PAX records in order, as read; `pax_error` when they could not be parsed.
  std::vector<std::pair<std::string, std::string>> pax;
  std::optional<std::string> pax_error;
};

class Reader {
 public:
  // Fills the span with the next bytes of the stream; 0 at its end.
  using Pull = std::function<std::expected<std::size_t, std::string>(std::span<std::uint8_t>)>;
  explicit Reader(Pull pull) : pull_(std::move(pull)) {}

  // The next entry, skipping what is left of the current one; none at the end marker (the
  // first zero block) or when the stream ends between entries.
  std::expected<std::optional<Entry>, ReadError> next();

  // Up to out.size() bytes of the current entry's data; 0 at its end.
  std::expected<std::size_t, ReadError> read_data(std::span<std::uint8_t> out);

 private:
  std::expected<bool, ReadError> read_block(std::uint8_t (&block)[kBlockSize]);
  std::expected<void, ReadError> skip(std::uint64_t n);
  std::expected<std::string, ReadError> read_record(std::uint64_t size);

  Pull pull_;
  std::uint64_t remaining_ = 0;  // data bytes of the current entry not yet read
  std::size_t padding_ = 0;      // padding after them
};

}  // namespace vantorel::base::tar
