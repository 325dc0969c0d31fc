#include "components/base/codec/tar.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace vantorel::base::tar {
namespace {

// A GNU long-name record or a PAX header beyond this is refused rather than held in memory.
constexpr std::uint64_t kMaxRecord = 1 << 20;

// Field offsets and sizes of a header block.
constexpr std::size_t kName = 0, kNameSize = 100;
constexpr std::size_t kMode = 100, kUid = 108, kGid = 116, kSize = 124, kMtime = 136;
constexpr std::size_t kChecksum = 148, kTypeflag = 156, kMagic = 257, kPrefix = 345;

ReadError malformed(std::string text) { return {false, std::move(text)}; }

void put_octal(std::uint8_t* field, std::size_t width, std::uint64_t value) {
  // width - 1 digits and a NUL, as GNU tar writes them.
  const std::string digits = fmt::format("{:0{}o}", value, width - 1);
  std::memcpy(field, digits.data(), width - 1);
  field[width - 1] = 0;
}

void put_number(std::uint8_t* field, std::size_t width, std::uint64_t value) {
  if (value < (std::uint64_t{1} << (3 * (width - 1)))) {
    put_octal(field, width, value);
    return;
  }
  // GNU base-256: the high bit of the first byte set, the value big-endian in the rest.
  std::memset(field, 0, width);
  field[0] = 0x80;
  for (std::size_t i = 0; i < 8 && i < width - 1; ++i) {
    field[width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void finish_header(std::uint8_t (&block)[kBlockSize]) {
  std::memset(block + kChecksum, ' ', 8);
  unsigned sum = 0;
  for (std::uint8_t b : block) sum += b;
  const std::string digits = fmt::format("{:06o}", sum);
  std::memcpy(block + kChecksum, digits.data(), 6);
  block[kChecksum + 6] = 0;
  block[kChecksum + 7] = ' ';
}

void fill_header(std::uint8_t (&block)[kBlockSize], std::string_view name, char type,
                 std::uint64_t size, std::uint32_t mode) {
  std::memset(block, 0, kBlockSize);
  std::memcpy(block + kName, name.data(), std::min(name.size(), kNameSize));
  put_octal(block + kMode, 8, mode);
  put_octal(block + kUid, 8, 0);
  put_octal(block + kGid, 8, 0);
  put_number(block + kSize, 12, size);
  put_octal(block + kMtime, 12, 0);
  block[kTypeflag] = static_cast<std::uint8_t>(type);
  std::memcpy(block + kMagic, "ustar  ", 8);  // GNU: "ustar", two blanks, NUL
  finish_header(block);
}

std::optional<std::uint64_t> parse_number(const std::uint8_t* field, std::size_t width) {
  if (field[0] & 0x80) {
    std::uint64_t value = 0;
    for (std::size_t i = 1; i < width; ++i) {
      if (value >> 56) return std::nullopt;
      value = (value << 8) | field[i];
    }
    if (field[0] != 0x80 && width > 8) return std::nullopt;
    return value;
  }
  std::size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  std::uint64_t value = 0;
  bool any = false;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 61) return std::nullopt;
    value = value * 8 + (field[i] - '0');
    any = true;
  }
  for (; i < width; ++i) {
    if (field[i] != ' ' && field[i] != 0) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return value;
}

std::string field_text(const std::uint8_t* field, std::size_t width) {
  const std::size_t n = std::find(field, field + width, 0) - field;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// PAX records: "<length> <key>=<value>\n", the length counting the whole record.
std::expected<std::vector<std::pair<std::string, std::string>>, std::string> parse_pax(
    std::string_view data) {
  std::vector<std::pair<std::string, std::string>> records;
  while (!data.empty()) {
    const std::size_t space = data.find(' ');
    if (space == std::string_view::npos || space == 0 || space > 20) {
      return std::unexpected("malformed pax extension");
    }
    std::uint64_t length = 0;
    for (char c : data.substr(0, space)) {
      if (c < '0' || c > '9') return std::unexpected("malformed pax extension");
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length <= space + 1 || length > data.size() || data[length - 1] != '\n') {
      return std::unexpected("malformed pax extension");
    }
    const std::string_view record = data.substr(space + 1, length - space - 2);
    const std::size_t eq = record.find('=');
    if (eq == std::string_view::npos) return std::unexpected("malformed pax extension");
    records.emplace_back(std::string(record.substr(0, eq)), std::string(record.substr(eq + 1)));
    data.remove_prefix(length);
  }
  return records;
}

}  // namespace

Bytes gnu_header_blocks(std::string_view path, char type, std::uint64_t size, std::uint32_t mode) {
  Bytes out;
  std::uint8_t block[kBlockSize];
  if (path.size() > kNameSize) {
    // The name with its terminating NUL as the data of an 'L' record.
    fill_header(block, "././@LongLink", 'L', path.size() + 1, 0644);
    out.insert(out.end(), block, block + kBlockSize);
    out.insert(out.end(), path.begin(), path.end());
    out.push_back(0);
    out.resize(out.size() + padding_for(path.size() + 1), 0);
  }
  fill_header(block, path, type, size, mode);
  out.insert(out.end(), block, block + kBlockSize);
  return out;
}

bool is_normal_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string type_name(char type) {
  switch (type) {
    case '0':
    case '\0':
      return "Regular";
    case '1':
      return "Link";
    case '2':
      return "Symlink";
    case '3':
      return "Char";
    case '4':
      return "Block";
    case '5':
      return "Directory";
    case '6':
      return "Fifo";
    case '7':
      return "Continuous";
    case 'S':
      return "GNUSparse";
    case 'g':
      return "XGlobalHeader";
    case 'x':
      return "XHeader";
    case 'L':
      return "GNULongName";
    case 'K':
      return "GNULongLink";
    default:
      return fmt::format("Other(0x{:02x})", static_cast<unsigned char>(type));
  }
}

std::expected<bool, ReadError> Reader::read_block(std::uint8_t (&block)[kBlockSize]) {
  std::size_t got = 0;
  while (got < kBlockSize) {
    auto n = pull_(std::span(block + got, kBlockSize - got));
    if (!n) return std::unexpected(ReadError{true, n.error()});
    if (*n == 0) break;
    got += *n;
  }
  if (got == 0) return false;
  if (got < kBlockSize) return std::unexpected(malformed("unexpected end of archive"));
  return true;
}

std::expected<void, ReadError> Reader::skip(std::uint64_t n) {
  std::uint8_t sink[kBlockSize];
  while (n > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof sink));
    auto got = pull_(std::span(sink, want));
    if (!got) return std::unexpected(ReadError{true, got.error()});
    if (*got == 0) return std::unexpected(malformed("unexpected end of archive"));
    n -= *got;
  }
  return {};
}

std::expected<std::string, ReadError> Reader::read_record(std::uint64_t size) {
  if (size > kMaxRecord) return std::unexpected(malformed("extension record is too large"));
  std::string data(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    auto n =
        pull_(std::span(reinterpret_cast<std::uint8_t*>(data.data()) + got, data.size() - got));
    if (!n) return std::unexpected(ReadError{true, n.error()});
    if (*n == 0) return std::unexpected(malformed("unexpected end of archive"));
    got += *n;
  }
  if (auto skipped = skip(padding_for(size)); !skipped) return std::unexpected(skipped.error());
  return data;
}

std::expected<std::optional<Entry>, ReadError> Reader::next() {
  if (auto skipped = skip(remaining_ + padding_); !skipped) return std::unexpected(skipped.error());
  remaining_ = 0;
  padding_ = 0;
  std::optional<std::string> long_name;
  std::optional<std::string> pax_path;
  std::vector<std::pair<std::string, std::string>> pax;
  std::optional<std::string> pax_error;
  for (;;) {
    std::uint8_t block[kBlockSize];
    auto more = read_block(block);
    if (!more) return std::unexpected(more.error());
    if (!*more || std::all_of(block, block + kBlockSize, [](std::uint8_t b) { return b == 0; })) {
      if (long_name || !pax.empty())
        return std::unexpected(malformed("extension without an entry"));
      return std::nullopt;
    }
    const auto stored_sum = parse_number(block + kChecksum, 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      sum += (i >= kChecksum && i < kChecksum + 8) ? ' ' : block[i];
    }
    if (!stored_sum || *stored_sum != sum) {
      return std::unexpected(malformed("archive header checksum mismatch"));
    }
    const auto size = parse_number(block + kSize, 12);
    if (!size) return std::unexpected(malformed("invalid size field in archive header"));
    const char type = static_cast<char>(block[kTypeflag]);
    if (type == 'L' || type == 'K') {
      auto record = read_record(*size);
      if (!record) return std::unexpected(record.error());
      if (type == 'L') {
        record->erase(std::find(record->begin(), record->end(), '\0'), record->end());
        long_name = std::move(*record);
      }
      continue;
    }
    if (type == 'x') {
      auto record = read_record(*size);
      if (!record) return std::unexpected(record.error());
      auto parsed = parse_pax(*record);
      if (!parsed) {
        pax_error = parsed.error();
      } else {
        for (auto& [key, value] : *parsed) {
          if (key == "path") pax_path = value;
          pax.emplace_back(std::move(key), std::move(value));
        }
      }
      continue;
    }
    Entry entry;
    entry.type = type == '\0' ? kRegular : type;
    if (pax_path) {
      entry.path = *pax_path;
    } else if (long_name) {
      entry.path = *long_name;
    } else {
      entry.path = field_text(block + kName, kNameSize);
      // A POSIX ustar header ("ustar" NUL) may split a long path into prefix and name.
      if (std::memcmp(block + kMagic, "ustar\0", 6) == 0) {
        const std::string prefix = field_text(block + kPrefix, 155);
        if (!prefix.empty()) entry.path = prefix + "/" + entry.path;
      }
    }
    if (auto mode = parse_number(block + kMode, 8); mode && *mode <= 07777777) {
      entry.mode = static_cast<std::uint32_t>(*mode);
    }
    // Directories and links carry no data whatever their size field says.
    entry.size = (entry.type == kDirectory || entry.type == '1' || entry.type == '2') ? 0 : *size;
    entry.pax = std::move(pax);
    entry.pax_error = std::move(pax_error);
    remaining_ = entry.size;
    padding_ = padding_for(entry.size);
    return entry;
  }
}

std::expected<std::size_t, ReadError> Reader::read_data(std::span<std::uint8_t> out) {
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
  if (want == 0) return 0;
  auto got = pull_(out.first(want));
  if (!got) return std::unexpected(ReadError{true, got.error()});
  if (*got == 0) return std::unexpected(malformed("unexpected end of archive"));
  remaining_ -= *got;
  return *got;
}

}  // namespace vantorel::base::tar
