// The 7z reader: start header, (encoded) header, folders decoded as chains of coders, and the
// extraction of entries below a destination directory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "components/base/codec/sevenz_internal.h"
#include "components/base/fs/fd.h"
#include "components/base/fs/safe_tree.h"
#include "components/base/text/utf8.h"

namespace vantorel::base::sevenz {

using namespace detail;

namespace {

// A decoded header larger than this is refused rather than held in memory.
constexpr std::uint64_t kMaxHeaderSize = 64u << 20;
// Headers may be encoded inside encoded headers; 7-Zip never nests more than once.
constexpr int kMaxHeaderNesting = 4;

Error corrupt(std::string detail) { return {Error::Kind::Corrupt, std::move(detail)}; }

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  std::size_t remaining() const { return data_.size() - pos_; }

  std::expected<std::uint8_t, Error> byte() {
    if (pos_ >= data_.size()) return std::unexpected(corrupt("header ends early"));
    return data_[pos_++];
  }

  std::expected<std::uint64_t, Error> number() {
    auto first = byte();
    if (!first) return first;
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((*first & mask) == 0) {
        const std::uint64_t high = *first & (mask - 1u);
        return value | (high << (8 * i));
      }
      auto next = byte();
      if (!next) return next;
      value |= std::uint64_t{*next} << (8 * i);
      mask >>= 1;
    }
    return value;
  }

  // A count of items that each take at least one byte of what is left, so a hostile count cannot
  // make the reader reserve more than the header's size.
  std::expected<std::uint64_t, Error> count() {
    auto n = number();
    if (n && *n > remaining()) return std::unexpected(corrupt("count exceeds the header"));
    return n;
  }

  std::expected<std::uint32_t, Error> u32() {
    auto bytes = take(4);
    if (!bytes) return std::unexpected(bytes.error());
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | (*bytes)[static_cast<std::size_t>(i)];
    return v;
  }

  std::expected<std::uint64_t, Error> u64() {
    auto bytes = take(8);
    if (!bytes) return std::unexpected(bytes.error());
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | (*bytes)[static_cast<std::size_t>(i)];
    return v;
  }

  std::expected<ByteView, Error> take(std::uint64_t n) {
    if (n > remaining()) return std::unexpected(corrupt("header ends early"));
    ByteView out = data_.subspan(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return out;
  }

  std::expected<std::vector<bool>, Error> bits(std::uint64_t n) {
    auto bytes = take((n + 7) / 8);
    if (!bytes) return std::unexpected(bytes.error());
    std::vector<bool> out(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = ((*bytes)[i / 8] & (0x80 >> (i % 8))) != 0;
    return out;
  }

  // An "all defined" byte, or a bit vector when it is zero.
  std::expected<std::vector<bool>, Error> defined_bits(std::uint64_t n) {
    auto all = byte();
    if (!all) return std::unexpected(all.error());
    if (*all != 0) return std::vector<bool>(static_cast<std::size_t>(n), true);
    return bits(n);
  }

 private:
  ByteView data_;
  std::size_t pos_ = 0;
};

#define SEVENZ_TRY(var, expr)                                      \
  auto var##_result = (expr);                                      \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = std::move(*var##_result)

struct CoderInfo {
  Bytes id;
  Bytes props;
  std::uint64_t num_in = 1;
  std::uint64_t num_out = 1;
};

struct FolderInfo {
  std::vector<CoderInfo> coders;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bind_pairs;  // (in index, out index)
  std::vector<std::uint64_t> packed_streams;                        // in indices
  std::vector<std::uint64_t> unpack_sizes;                          // per out stream
  std::optional<std::uint32_t> crc;
  std::uint64_t first_pack_stream = 0;
  std::uint64_t num_substreams = 1;

  bool encrypted() const {
    return std::any_of(coders.begin(), coders.end(), [](const CoderInfo& c) {
      return c.id.size() == kAesId.size() && std::equal(c.id.begin(), c.id.end(), kAesId.begin());
    });
  }
};

struct StreamsInfo {
  std::uint64_t pack_pos = 0;
  std::vector<std::uint64_t> pack_sizes;
  std::vector<FolderInfo> folders;
  std::vector<std::uint64_t> substream_sizes;
  std::vector<std::optional<std::uint32_t>> substream_crcs;
};

std::expected<FolderInfo, Error> read_folder(ByteReader& r) {
  FolderInfo folder;
  SEVENZ_TRY(num_coders, r.count());
  if (num_coders == 0 || num_coders > 64) return std::unexpected(corrupt("bad coder count"));
  std::uint64_t total_in = 0;
  std::uint64_t total_out = 0;
  for (std::uint64_t i = 0; i < num_coders; ++i) {
    SEVENZ_TRY(flags, r.byte());
    if (flags & 0x80) return std::unexpected(Error{Error::Kind::Unsupported, "alternative coders"});
    CoderInfo coder;
    SEVENZ_TRY(id, r.take(flags & 0x0F));
    coder.id.assign(id.begin(), id.end());
    if (flags & 0x10) {
      SEVENZ_TRY(in, r.count());
      SEVENZ_TRY(out, r.count());
      coder.num_in = in;
      coder.num_out = out;
    }
    if (flags & 0x20) {
      SEVENZ_TRY(size, r.number());
      SEVENZ_TRY(props, r.take(size));
      coder.props.assign(props.begin(), props.end());
    }
    if (coder.num_in > 64 || coder.num_out != 1) {
      return std::unexpected(Error{Error::Kind::Unsupported, "coder with several streams"});
    }
    total_in += coder.num_in;
    total_out += coder.num_out;
    folder.coders.push_back(std::move(coder));
  }
  for (std::uint64_t i = 0; i + 1 < total_out; ++i) {
    SEVENZ_TRY(in, r.number());
    SEVENZ_TRY(out, r.number());
    if (in >= total_in || out >= total_out) return std::unexpected(corrupt("bad bind pair"));
    folder.bind_pairs.emplace_back(in, out);
  }
  if (total_in < total_out - 1) return std::unexpected(corrupt("bad stream counts"));
  const std::uint64_t num_packed = total_in - (total_out - 1);
  if (num_packed == 1) {
    for (std::uint64_t i = 0; i < total_in; ++i) {
      const bool bound = std::any_of(folder.bind_pairs.begin(), folder.bind_pairs.end(),
                                     [&](const auto& p) { return p.first == i; });
      if (!bound) {
        folder.packed_streams.push_back(i);
        break;
      }
    }
    if (folder.packed_streams.empty()) return std::unexpected(corrupt("no packed stream"));
  } else {
    for (std::uint64_t i = 0; i < num_packed; ++i) {
      SEVENZ_TRY(index, r.number());
      if (index >= total_in) return std::unexpected(corrupt("bad packed stream index"));
      folder.packed_streams.push_back(index);
    }
  }
  return folder;
}

std::expected<std::vector<std::optional<std::uint32_t>>, Error> read_digests(ByteReader& r,
                                                                             std::uint64_t n) {
  SEVENZ_TRY(defined, r.defined_bits(n));
  std::vector<std::optional<std::uint32_t>> out(defined.size());
  for (std::size_t i = 0; i < defined.size(); ++i) {
    if (!defined[i]) continue;
    SEVENZ_TRY(crc, r.u32());
    out[i] = crc;
  }
  return out;
}

std::expected<void, Error> read_pack_info(ByteReader& r, StreamsInfo& info) {
  SEVENZ_TRY(pos, r.number());
  SEVENZ_TRY(n, r.count());
  info.pack_pos = pos;
  for (;;) {
    SEVENZ_TRY(id, r.byte());
    if (id == kEnd) break;
    if (id == kSize) {
      for (std::uint64_t i = 0; i < n; ++i) {
        SEVENZ_TRY(size, r.number());
        info.pack_sizes.push_back(size);
      }
    } else if (id == kCrc) {
      SEVENZ_TRY(ignored, read_digests(r, n));
    } else {
      return std::unexpected(corrupt(fmt::format("unexpected property {} in pack info", id)));
    }
  }
  if (info.pack_sizes.size() != n) return std::unexpected(corrupt("pack sizes missing"));
  return {};
}

std::expected<void, Error> read_unpack_info(ByteReader& r, StreamsInfo& info) {
  SEVENZ_TRY(folder_id, r.byte());
  if (folder_id != kFolder) return std::unexpected(corrupt("folder list missing"));
  SEVENZ_TRY(n, r.count());
  SEVENZ_TRY(external, r.byte());
  if (external != 0) return std::unexpected(Error{Error::Kind::Unsupported, "external folders"});
  std::uint64_t pack_index = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    SEVENZ_TRY(folder, read_folder(r));
    folder.first_pack_stream = pack_index;
    pack_index += folder.packed_streams.size();
    info.folders.push_back(std::move(folder));
  }
  if (pack_index > info.pack_sizes.size()) {
    return std::unexpected(corrupt("folders use more packed streams than there are"));
  }
  SEVENZ_TRY(sizes_id, r.byte());
  if (sizes_id != kCodersUnpackSize) return std::unexpected(corrupt("unpack sizes missing"));
  for (FolderInfo& folder : info.folders) {
    for (std::size_t i = 0; i < folder.coders.size(); ++i) {
      SEVENZ_TRY(size, r.number());
      folder.unpack_sizes.push_back(size);
    }
  }
  for (;;) {
    SEVENZ_TRY(id, r.byte());
    if (id == kEnd) return {};
    if (id != kCrc) return std::unexpected(corrupt("unexpected property in unpack info"));
    SEVENZ_TRY(crcs, read_digests(r, info.folders.size()));
    for (std::size_t i = 0; i < crcs.size(); ++i) info.folders[i].crc = crcs[i];
  }
}

// The unpack size of a folder: that of its one out stream no bind pair consumes.
std::expected<std::uint64_t, Error> folder_size(const FolderInfo& folder) {
  for (std::uint64_t out = 0; out < folder.unpack_sizes.size(); ++out) {
    const bool bound = std::any_of(folder.bind_pairs.begin(), folder.bind_pairs.end(),
                                   [&](const auto& p) { return p.second == out; });
    if (!bound) return folder.unpack_sizes[out];
  }
  return std::unexpected(corrupt("folder has no output"));
}

std::expected<void, Error> read_substreams_info(ByteReader& r, StreamsInfo& info) {
  SEVENZ_TRY(id0, r.byte());
  std::uint8_t id = id0;
  if (id == kNumUnpackStream) {
    for (FolderInfo& folder : info.folders) {
      SEVENZ_TRY(n, r.number());
      if (n > (std::uint64_t{1} << 32)) return std::unexpected(corrupt("too many streams"));
      folder.num_substreams = n;
    }
    SEVENZ_TRY(next, r.byte());
    id = next;
  }
  for (const FolderInfo& folder : info.folders) {
    if (folder.num_substreams == 0) continue;
    SEVENZ_TRY(total, folder_size(folder));
    std::uint64_t sum = 0;
    if (id == kSize) {
      for (std::uint64_t i = 0; i + 1 < folder.num_substreams; ++i) {
        SEVENZ_TRY(size, r.number());
        if (size > total - sum) return std::unexpected(corrupt("stream sizes exceed the folder"));
        sum += size;
        info.substream_sizes.push_back(size);
      }
    } else if (folder.num_substreams > 1) {
      return std::unexpected(corrupt("stream sizes missing"));
    }
    info.substream_sizes.push_back(total - sum);
  }
  if (id == kSize) {
    SEVENZ_TRY(next, r.byte());
    id = next;
  }
  // Streams whose checksum the folder already gives need none here.
  std::uint64_t unknown = 0;
  for (const FolderInfo& folder : info.folders) {
    if (folder.num_substreams != 1 || !folder.crc) unknown += folder.num_substreams;
  }
  std::vector<std::optional<std::uint32_t>> digests;
  while (id != kEnd) {
    if (id != kCrc) return std::unexpected(corrupt("unexpected property in substreams info"));
    SEVENZ_TRY(crcs, read_digests(r, unknown));
    digests = std::move(crcs);
    SEVENZ_TRY(next, r.byte());
    id = next;
  }
  std::size_t next_digest = 0;
  for (const FolderInfo& folder : info.folders) {
    if (folder.num_substreams == 1 && folder.crc) {
      info.substream_crcs.push_back(folder.crc);
      continue;
    }
    for (std::uint64_t i = 0; i < folder.num_substreams; ++i) {
      info.substream_crcs.push_back(next_digest < digests.size() ? digests[next_digest]
                                                                 : std::nullopt);
      ++next_digest;
    }
  }
  return {};
}

std::expected<StreamsInfo, Error> read_streams_info(ByteReader& r) {
  StreamsInfo info;
  bool have_substreams = false;
  for (;;) {
    SEVENZ_TRY(id, r.byte());
    if (id == kEnd) break;
    std::expected<void, Error> step;
    if (id == kPackInfo) {
      step = read_pack_info(r, info);
    } else if (id == kUnpackInfo) {
      step = read_unpack_info(r, info);
    } else if (id == kSubStreamsInfo) {
      step = read_substreams_info(r, info);
      have_substreams = true;
    } else {
      return std::unexpected(corrupt(fmt::format("unexpected property {} in streams info", id)));
    }
    if (!step) return std::unexpected(step.error());
  }
  if (!have_substreams) {
    for (const FolderInfo& folder : info.folders) {
      SEVENZ_TRY(size, folder_size(folder));
      info.substream_sizes.push_back(size);
      info.substream_crcs.push_back(folder.crc);
    }
  }
  return info;
}

std::string utf16le_to_utf8(ByteView units) {
  std::string out;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    char32_t c = units[i] | (char32_t{units[i + 1]} << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < units.size()) {
      const char32_t lo = units[i + 2] | (char32_t{units[i + 3]} << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    text::append_utf8(out, c);
  }
  return out;
}

struct Archive {
  std::vector<EntryInfo> entries;
  StreamsInfo streams;
};

std::expected<void, Error> read_files_info(ByteReader& r, std::vector<EntryInfo>& entries) {
  SEVENZ_TRY(n, r.count());
  entries.resize(static_cast<std::size_t>(n));
  std::vector<bool> empty_stream(entries.size(), false);
  std::vector<bool> empty_file;
  std::size_t num_empty = 0;
  for (;;) {
    SEVENZ_TRY(type, r.number());
    if (type == kEnd) break;
    SEVENZ_TRY(size, r.number());
    SEVENZ_TRY(body, r.take(size));
    ByteReader p(body);
    switch (type) {
      case kEmptyStream: {
        SEVENZ_TRY(bits, p.bits(n));
        empty_stream = std::move(bits);
        num_empty =
            static_cast<std::size_t>(std::count(empty_stream.begin(), empty_stream.end(), true));
        break;
      }
      case kEmptyFile: {
        SEVENZ_TRY(bits, p.bits(num_empty));
        empty_file = std::move(bits);
        break;
      }
      case kName: {
        SEVENZ_TRY(external, p.byte());
        if (external != 0)
          return std::unexpected(Error{Error::Kind::Unsupported, "external names"});
        std::size_t start = 1;
        std::size_t index = 0;
        for (std::size_t i = 1; i + 1 < body.size() && index < entries.size(); i += 2) {
          if (body[i] == 0 && body[i + 1] == 0) {
            entries[index++].name = utf16le_to_utf8(body.subspan(start, i - start));
            start = i + 2;
          }
        }
        if (index != entries.size()) return std::unexpected(corrupt("names missing"));
        break;
      }
      case kCTime:
      case kATime:
      case kMTime: {
        SEVENZ_TRY(defined, p.defined_bits(n));
        SEVENZ_TRY(external, p.byte());
        if (external != 0)
          return std::unexpected(Error{Error::Kind::Unsupported, "external times"});
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (!defined[i]) continue;
          SEVENZ_TRY(t, p.u64());
          Times& times = entries[i].times;
          (type == kCTime ? times.created : type == kATime ? times.accessed : times.modified) = t;
        }
        break;
      }
      default:
        break;  // attributes, start positions, padding: nothing this reader needs
    }
  }
  std::size_t empty_index = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (empty_stream[i]) {
      const bool is_file = empty_index < empty_file.size() && empty_file[empty_index];
      entries[i].is_directory = !is_file;
      ++empty_index;
    } else {
      entries[i].has_stream = true;
    }
  }
  return {};
}

std::expected<void, Error> read_header(ByteReader& r, Archive& archive) {
  for (;;) {
    SEVENZ_TRY(id, r.byte());
    if (id == kEnd) return {};
    if (id == kArchiveProperties) {
      for (;;) {
        SEVENZ_TRY(type, r.byte());
        if (type == kEnd) break;
        SEVENZ_TRY(size, r.number());
        SEVENZ_TRY(skipped, r.take(size));
      }
    } else if (id == kAdditionalStreamsInfo) {
      return std::unexpected(Error{Error::Kind::Unsupported, "additional streams"});
    } else if (id == kMainStreamsInfo) {
      SEVENZ_TRY(streams, read_streams_info(r));
      archive.streams = std::move(streams);
    } else if (id == kFilesInfo) {
      if (auto files = read_files_info(r, archive.entries); !files) return files;
    } else {
      return std::unexpected(corrupt(fmt::format("unexpected property {} in header", id)));
    }
  }
}

// The decoding chain of one folder, ending in a source of its unpacked bytes.
std::expected<std::unique_ptr<Source>, Error> open_folder(Input& in, const StreamsInfo& streams,
                                                          const FolderInfo& folder,
                                                          std::string_view password) {
  // Walk from the coder producing the folder's output down to the packed stream.
  std::vector<std::size_t> chain;
  std::uint64_t out_index = 0;
  for (; out_index < folder.unpack_sizes.size(); ++out_index) {
    const bool bound = std::any_of(folder.bind_pairs.begin(), folder.bind_pairs.end(),
                                   [&](const auto& p) { return p.second == out_index; });
    if (!bound) break;
  }
  std::uint64_t in_index = 0;
  for (;;) {
    // Every coder here has one output, so out stream i belongs to coder i.
    if (out_index >= folder.coders.size() || chain.size() > folder.coders.size()) {
      return std::unexpected(corrupt("bad coder chain"));
    }
    const CoderInfo& coder = folder.coders[out_index];
    if (coder.num_in != 1) {
      return std::unexpected(Error{Error::Kind::Unsupported, "coder with several inputs"});
    }
    chain.push_back(static_cast<std::size_t>(out_index));
    std::uint64_t first_in = 0;
    for (std::uint64_t i = 0; i < out_index; ++i) first_in += folder.coders[i].num_in;
    in_index = first_in;
    auto pair = std::find_if(folder.bind_pairs.begin(), folder.bind_pairs.end(),
                             [&](const auto& p) { return p.first == in_index; });
    if (pair == folder.bind_pairs.end()) break;
    out_index = pair->second;
  }
  auto packed = std::find(folder.packed_streams.begin(), folder.packed_streams.end(), in_index);
  if (packed == folder.packed_streams.end()) return std::unexpected(corrupt("bad coder chain"));
  const std::uint64_t pack_stream =
      folder.first_pack_stream + static_cast<std::uint64_t>(packed - folder.packed_streams.begin());
  std::uint64_t offset = kStartHeaderSize + streams.pack_pos;
  for (std::uint64_t i = 0; i < pack_stream; ++i) offset += streams.pack_sizes[i];
  const std::uint64_t size = streams.pack_sizes[pack_stream];
  if (offset < streams.pack_pos || offset > in.size() || size > in.size() - offset) {
    return std::unexpected(corrupt("packed stream lies beyond the end of the archive"));
  }
  std::unique_ptr<Source> source = make_packed_source(in, offset, size);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const CoderInfo& coder = folder.coders[*it];
    auto next =
        make_decoder(coder.id, coder.props, std::move(source), folder.unpack_sizes[*it], password);
    if (!next) return std::unexpected(next.error());
    source = std::move(*next);
  }
  return source;
}

// What a decoding failure of an encrypted folder most likely means.
Error folder_error(const FolderInfo& folder, Error error) {
  if (folder.encrypted() && error.kind == Error::Kind::Corrupt) {
    return {Error::Kind::MaybeBadPassword, error.detail};
  }
  return error;
}

std::expected<Bytes, Error> decode_header_folder(Input& in, const StreamsInfo& streams,
                                                 std::string_view password) {
  if (streams.folders.empty()) return std::unexpected(corrupt("encoded header has no folder"));
  const FolderInfo& folder = streams.folders[0];
  SEVENZ_TRY(size, folder_size(folder));
  if (size > kMaxHeaderSize) {
    return std::unexpected(Error{Error::Kind::Unsupported, "header larger than 64 MiB"});
  }
  auto source = open_folder(in, streams, folder, password);
  if (!source) return std::unexpected(source.error());
  Bytes out(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < out.size()) {
    auto n = (*source)->read(std::span(out).subspan(got));
    if (!n) return std::unexpected(folder_error(folder, n.error()));
    if (*n == 0) return std::unexpected(folder_error(folder, corrupt("encoded header ends early")));
    got += *n;
  }
  if (folder.crc && *folder.crc != crc32(out)) {
    return std::unexpected(folder_error(folder, corrupt("header checksum mismatch")));
  }
  return out;
}

std::optional<timespec> to_timespec(std::optional<std::uint64_t> ticks) {
  if (!ticks) return std::nullopt;
  constexpr std::int64_t kEpochShift = 11644473600;
  const std::int64_t seconds = static_cast<std::int64_t>(*ticks / 10'000'000) - kEpochShift;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((*ticks % 10'000'000) * 100);
  return ts;
}

void set_times(int fd, const Times& times) {
  const auto a = to_timespec(times.accessed);
  const auto m = to_timespec(times.modified);
  if (!a && !m) return;
  timespec ts[2];
  ts[0] = a ? *a : timespec{0, UTIME_OMIT};
  ts[1] = m ? *m : timespec{0, UTIME_OMIT};
  ::futimens(fd, ts);  // times are best effort: a file system may not keep them
}

// Splits a relative '/'-separated name into its components; none when it could leave the
// destination (absolute, empty, "." or ".." components, NUL bytes).
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  std::vector<std::string> parts;
  if (name.empty()) return parts;
  if (name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.emplace_back(part);
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

Error tree_error(const base::fs::TreeError& e) {
  if (e.errnum == ENOTDIR || e.errnum == EEXIST) {
    return {Error::Kind::UnsafeEntryName,
            fmt::format("{} {}", e.component,
                        e.errnum == EEXIST ? "exists already" : "is not a directory")};
  }
  return Error::io(fmt::format("cannot create {}", e.component), e.errnum);
}

}  // namespace

struct Reader::State {
  Input& in;
  std::string password;
  Archive archive;
  State(Input& i, std::string_view pw) : in(i), password(pw) {}
  ~State() {
    secure_zero(std::span(reinterpret_cast<std::uint8_t*>(password.data()), password.size()));
  }
};

Reader::Reader(std::unique_ptr<State> state) : state_(std::move(state)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

const std::vector<EntryInfo>& Reader::entries() const { return state_->archive.entries; }

bool Reader::has_encrypted_content() const {
  const auto& folders = state_->archive.streams.folders;
  return std::any_of(folders.begin(), folders.end(),
                     [](const FolderInfo& f) { return f.encrypted(); });
}

std::expected<Reader, Error> Reader::open(Input& in, std::string_view password) {
  std::uint8_t start[kStartHeaderSize] = {};
  SEVENZ_TRY(got, in.read_at(0, start));
  if (got < 6 || !std::equal(start, start + 6, kSignature)) {
    std::uint8_t found[6] = {};
    std::copy_n(start, std::min<std::size_t>(got, 6), found);
    return std::unexpected(Error::bad_signature(found));
  }
  if (got < kStartHeaderSize) return std::unexpected(corrupt("start header is truncated"));
  ByteReader sr(ByteView(start + 8, 24));
  SEVENZ_TRY(start_crc, sr.u32());
  if (start_crc != crc32(ByteView(start + 12, 20))) {
    return std::unexpected(corrupt("start header checksum mismatch"));
  }
  SEVENZ_TRY(offset, sr.u64());
  SEVENZ_TRY(size, sr.u64());
  SEVENZ_TRY(crc, sr.u32());
  if (offset > in.size() || kStartHeaderSize > in.size() - offset ||
      size > in.size() - offset - kStartHeaderSize) {
    return std::unexpected(corrupt("next header lies beyond the end of the archive"));
  }
  if (size > kMaxHeaderSize) {
    return std::unexpected(Error{Error::Kind::Unsupported, "header larger than 64 MiB"});
  }
  auto state = std::make_unique<State>(in, password);
  if (size == 0) return Reader(std::move(state));  // an archive with no entries
  Bytes header(static_cast<std::size_t>(size));
  SEVENZ_TRY(header_got, in.read_at(kStartHeaderSize + offset, header));
  if (header_got != header.size()) return std::unexpected(corrupt("header is truncated"));
  if (crc32(header) != crc) return std::unexpected(corrupt("header checksum mismatch"));

  for (int nesting = 0;; ++nesting) {
    ByteReader r(header);
    SEVENZ_TRY(id, r.byte());
    if (id == kHeader) {
      if (auto h = read_header(r, state->archive); !h) return std::unexpected(h.error());
      break;
    }
    if (id != kEncodedHeader || nesting == kMaxHeaderNesting) {
      return std::unexpected(corrupt("unknown header type"));
    }
    SEVENZ_TRY(streams, read_streams_info(r));
    SEVENZ_TRY(decoded, decode_header_folder(in, streams, password));
    header = std::move(decoded);
  }

  Archive& archive = state->archive;
  const std::size_t with_streams =
      static_cast<std::size_t>(std::count_if(archive.entries.begin(), archive.entries.end(),
                                             [](const EntryInfo& e) { return e.has_stream; }));
  if (with_streams != archive.streams.substream_sizes.size()) {
    return std::unexpected(corrupt("entries and streams do not match"));
  }
  std::size_t stream = 0;
  for (EntryInfo& entry : archive.entries) {
    if (entry.has_stream) entry.size = archive.streams.substream_sizes[stream++];
  }
  return Reader(std::move(state));
}

std::expected<void, Error> Reader::read_all(const DataSink& sink) {
  const Archive& archive = state_->archive;
  const StreamsInfo& streams = archive.streams;
  std::size_t entry = 0;
  std::size_t stream = 0;
  Bytes buffer(kStep);
  auto next_stream_entry = [&] {
    while (entry < archive.entries.size() && !archive.entries[entry].has_stream) ++entry;
  };
  for (const FolderInfo& folder : streams.folders) {
    if (folder.num_substreams == 0) continue;
    auto source = open_folder(state_->in, streams, folder, state_->password);
    if (!source) return std::unexpected(folder_error(folder, source.error()));
    for (std::uint64_t i = 0; i < folder.num_substreams; ++i, ++stream, ++entry) {
      next_stream_entry();
      std::uint64_t left = streams.substream_sizes[stream];
      std::uint32_t crc = 0;
      if (left == 0) {
        if (auto s = sink(entry, {}); !s) return s;
      }
      while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kStep));
        auto n = (*source)->read(std::span(buffer).first(want));
        if (!n) return std::unexpected(folder_error(folder, n.error()));
        if (*n == 0) return std::unexpected(folder_error(folder, corrupt("data ends early")));
        const ByteView chunk(buffer.data(), *n);
        crc = crc32(chunk, crc);
        left -= *n;
        if (auto s = sink(entry, chunk); !s) return s;
      }
      if (const auto& expected = streams.substream_crcs[stream]; expected && *expected != crc) {
        return std::unexpected(folder_error(
            folder, corrupt(fmt::format("checksum mismatch in {}", archive.entries[entry].name))));
      }
    }
  }
  return {};
}

std::expected<void, Error> Reader::extract_all(const std::filesystem::path& dest) {
  const auto& entries = state_->archive.entries;
  std::vector<std::vector<std::string>> paths;
  for (const EntryInfo& e : entries) {
    auto parts = safe_components(e.name);
    if (!parts || (parts->empty() && !e.is_directory)) {
      return std::unexpected(Error{Error::Kind::UnsafeEntryName, e.name});
    }
    paths.push_back(std::move(*parts));
  }
  std::error_code ec;
  std::filesystem::create_directories(dest, ec);
  if (ec) return std::unexpected(Error::io("cannot create destination", ec.value()));
  UniqueFd root(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return std::unexpected(Error::io("cannot open destination", errno));

  auto create_file = [&](std::size_t i) -> std::expected<UniqueFd, Error> {
    auto fd = base::fs::create_file_below(root.get(), paths[i], 0666, true);
    if (!fd) return std::unexpected(tree_error(fd.error()));
    return std::move(*fd);
  };

  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].has_stream) continue;
    if (entries[i].is_directory) {
      auto dir = base::fs::open_directory_below(root.get(), paths[i]);
      if (!dir) return std::unexpected(tree_error(dir.error()));
    } else {
      auto fd = create_file(i);
      if (!fd) return std::unexpected(fd.error());
      set_times(fd->get(), entries[i].times);
    }
  }

  std::optional<std::size_t> open_entry;
  UniqueFd file;
  auto close_file = [&]() -> std::expected<void, Error> {
    if (!open_entry) return {};
    set_times(file.get(), entries[*open_entry].times);
    if (!file.close()) return std::unexpected(Error::io("cannot write file", errno));
    open_entry.reset();
    return {};
  };
  auto written = read_all([&](std::size_t entry, ByteView chunk) -> std::expected<void, Error> {
    if (open_entry != entry) {
      if (auto c = close_file(); !c) return c;
      auto fd = create_file(entry);
      if (!fd) return std::unexpected(fd.error());
      file = std::move(*fd);
      open_entry = entry;
    }
    if (!write_all(file.get(), chunk)) {
      return std::unexpected(Error::io(fmt::format("cannot write {}", entries[entry].name), errno));
    }
    return {};
  });
  if (!written) return written;
  if (auto c = close_file(); !c) return c;

  // Directory times last: creating their contents changed them.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_directory) continue;
    auto dir = base::fs::open_directory_below(root.get(), paths[i]);
    if (dir) set_times(dir->get(), entries[i].times);
  }
  return {};
}

}  // namespace vantorel::base::sevenz
