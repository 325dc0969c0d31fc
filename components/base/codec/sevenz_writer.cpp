// The 7z writer: one block per file with data (never solid), the header written last.

#include <optional>
#include <utility>

#include "components/base/codec/sevenz_internal.h"
#include "components/base/crypto/random.h"
#include "components/base/text/utf8.h"

namespace vantorel::base::sevenz {

using namespace detail;

namespace {

// Hands encoded bytes to the archive's output and counts them.
class OutputSink final : public Sink {
 public:
  explicit OutputSink(Output& out) : out_(out) {}
  std::expected<void, Error> write(ByteView data) override {
    count_ += data.size();
    return out_.write(data);
  }
  std::expected<void, Error> finish() override { return {}; }
  std::uint64_t count() const { return count_; }

 private:
  Output& out_;
  std::uint64_t count_ = 0;
};

class BufferSink final : public Sink {
 public:
  std::expected<void, Error> write(ByteView data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return {};
  }
  std::expected<void, Error> finish() override { return {}; }
  Bytes bytes;
};

struct Coder {
  std::span<const std::uint8_t> id;
  Bytes props;
};

// One block: its coders as 7-Zip lists them (7zAES, when there is one, before the compressor
// whose output is the entry's bytes), the unpack size of each coder, the packed size and the CRC
// of the block's output.
struct Folder {
  std::vector<Coder> coders;
  std::vector<std::uint64_t> unpack_sizes;
  std::uint64_t packed_size = 0;
  std::uint32_t crc = 0;
};

struct EntryRecord {
  std::string name;
  bool is_directory = false;
  bool has_stream = false;
  Times times;
};

void put_bits(Bytes& out, const std::vector<bool>& bits) {
  std::uint8_t byte = 0;
  std::size_t n = 0;
  for (bool bit : bits) {
    byte = static_cast<std::uint8_t>(byte | (bit ? 0x80 >> n : 0));
    if (++n == 8) {
      out.push_back(byte);
      byte = 0;
      n = 0;
    }
  }
  if (n != 0) out.push_back(byte);
}

void put_property(Bytes& out, Property id, const Bytes& body) {
  out.push_back(id);
  put_number(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

void put_folder(Bytes& out, const Folder& folder) {
  put_number(out, folder.coders.size());
  for (const Coder& coder : folder.coders) {
    out.push_back(static_cast<std::uint8_t>(coder.id.size() | (coder.props.empty() ? 0 : 0x20)));
    out.insert(out.end(), coder.id.begin(), coder.id.end());
    if (!coder.props.empty()) {
      put_number(out, coder.props.size());
      out.insert(out.end(), coder.props.begin(), coder.props.end());
    }
  }
  // A chain of one-in one-out coders: coder i + 1 reads the output of coder i, and the first
  // coder's input is the packed stream (implied, as the only unbound input).
  for (std::size_t i = 0; i + 1 < folder.coders.size(); ++i) {
    put_number(out, i + 1);
    put_number(out, i);
  }
}

// PackInfo and UnpackInfo of the given blocks, whose packed streams start at `pack_pos`.
void put_streams(Bytes& out, const std::vector<Folder>& folders, std::uint64_t pack_pos,
                 bool crcs_in_unpack_info) {
  out.push_back(kPackInfo);
  put_number(out, pack_pos);
  put_number(out, folders.size());
  out.push_back(kSize);
  for (const Folder& f : folders) put_number(out, f.packed_size);
  out.push_back(kEnd);

  out.push_back(kUnpackInfo);
  out.push_back(kFolder);
  put_number(out, folders.size());
  out.push_back(0);  // not external
  for (const Folder& f : folders) put_folder(out, f);
  out.push_back(kCodersUnpackSize);
  for (const Folder& f : folders) {
    for (std::uint64_t size : f.unpack_sizes) put_number(out, size);
  }
  if (crcs_in_unpack_info) {
    out.push_back(kCrc);
    out.push_back(1);  // all defined
    for (const Folder& f : folders) put_u32(out, f.crc);
  }
  out.push_back(kEnd);
}

void put_utf16le(Bytes& out, std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const text::Utf8Step step = text::decode_utf8(name, i);
    char32_t c = step.scalar;
    auto unit = [&](char32_t u) {
      out.push_back(static_cast<std::uint8_t>(u));
      out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
    i += step.length;
  }
  out.push_back(0);
  out.push_back(0);
}

void put_times(Bytes& out, Property id, const std::vector<EntryRecord>& entries,
               std::optional<std::uint64_t> Times::*member) {
  std::vector<bool> defined;
  bool any = false;
  bool all = true;
  for (const EntryRecord& e : entries) {
    defined.push_back((e.times.*member).has_value());
    any = any || defined.back();
    all = all && defined.back();
  }
  if (!any) return;
  Bytes body;
  if (all) {
    body.push_back(1);
  } else {
    body.push_back(0);
    put_bits(body, defined);
  }
  body.push_back(0);  // not external
  for (const EntryRecord& e : entries) {
    if (auto t = e.times.*member) put_u64(body, *t);
  }
  put_property(out, id, body);
}

Bytes build_header(const std::vector<EntryRecord>& entries, const std::vector<Folder>& folders) {
  Bytes out;
  out.push_back(kHeader);
  if (!folders.empty()) {
    out.push_back(kMainStreamsInfo);
    put_streams(out, folders, 0, false);
    // One stream per block, so only the checksums need saying.
    out.push_back(kSubStreamsInfo);
    out.push_back(kCrc);
    out.push_back(1);
    for (const Folder& f : folders) put_u32(out, f.crc);
    out.push_back(kEnd);
    out.push_back(kEnd);
  }
  out.push_back(kFilesInfo);
  put_number(out, entries.size());
  std::vector<bool> empty_stream;
  std::vector<bool> empty_file;
  for (const EntryRecord& e : entries) {
    empty_stream.push_back(!e.has_stream);
    if (!e.has_stream) empty_file.push_back(!e.is_directory);
  }
  if (!empty_file.empty()) {
    Bytes bits;
    put_bits(bits, empty_stream);
    put_property(out, kEmptyStream, bits);
    bool any_file = false;
    for (bool b : empty_file) any_file = any_file || b;
    if (any_file) {
      bits.clear();
      put_bits(bits, empty_file);
      put_property(out, kEmptyFile, bits);
    }
  }
  Bytes names;
  names.push_back(0);  // not external
  for (const EntryRecord& e : entries) put_utf16le(names, e.name);
  put_property(out, kName, names);
  put_times(out, kCTime, entries, &Times::created);
  put_times(out, kATime, entries, &Times::accessed);
  put_times(out, kMTime, entries, &Times::modified);
  out.push_back(kEnd);
  out.push_back(kEnd);
  return out;
}

}  // namespace

struct Writer::State {
  Output& out;
  WriterOptions options;
  Bytes salt;
  std::array<std::uint8_t, 32> key{};
  std::uint64_t position = kStartHeaderSize;  // where the next packed stream starts
  std::vector<EntryRecord> entries;
  std::vector<Folder> folders;
  bool finished = false;

  State(Output& o, WriterOptions opts) : out(o), options(std::move(opts)) {}
  ~State() { secure_zero(key); }

  bool encrypted() const { return !options.password.empty(); }

  // Encodes `first` and then the rest of `data` (when given) into a new block at the end of the
  // output: compression as chosen (`method`, `preset`), then 7zAES when there is a password.
  std::expected<Folder, Error> encode_block(WriterOptions::Method method, std::uint32_t preset,
                                            ByteView first, const DataSource* data, Sink& sink) {
    Folder folder;
    CountingSink compressed_count(sink);
    std::unique_ptr<Sink> aes;
    Sink* after_compression = &compressed_count;
    if (encrypted()) {
      std::array<std::uint8_t, 16> iv{};
      random_fill(iv);
      auto made = make_aes_encoder(compressed_count, key, iv);
      if (!made) return std::unexpected(made.error());
      aes = std::move(*made);
      after_compression = aes.get();
      folder.coders.push_back({kAesId, aes_properties(options.aes_cycles_power, salt, iv)});
    }
    folder.coders.push_back({});  // the compression coder, filled below
    Coder& compression = folder.coders.back();
    CountingSink compression_out(*after_compression);
    std::unique_ptr<Sink> compressor;
    Sink* head = &compression_out;
    if (method == WriterOptions::Method::Lzma2) {
      std::uint32_t dict_size = 0;
      auto made = make_lzma2_encoder(compression_out, preset, &dict_size, options.threads);
      if (!made) return std::unexpected(made.error());
      compressor = std::move(*made);
      head = compressor.get();
      compression = {kLzma2Id, Bytes{lzma2_dict_property(dict_size)}};
    } else {
      compression = {kCopyId, {}};
    }

    std::uint64_t size = first.size();
    std::uint32_t crc = crc32(first);
    if (auto w = head->write(first); !w) return std::unexpected(w.error());
    if (data) {
      Bytes buffer(kStep);
      for (;;) {
        auto got = (*data)(buffer);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        const ByteView chunk(buffer.data(), *got);
        crc = crc32(chunk, crc);
        size += chunk.size();
        if (auto w = head->write(chunk); !w) return std::unexpected(w.error());
      }
    }
    if (auto w = head->finish(); !w) return std::unexpected(w.error());
    if (encrypted()) folder.unpack_sizes.push_back(compression_out.count());
    folder.unpack_sizes.push_back(size);
    folder.packed_size = compressed_count.count();
    folder.crc = crc;
    return folder;
  }
};

Writer::Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;
Writer::~Writer() = default;

std::expected<Writer, Error> Writer::create(Output& out, WriterOptions options) {
  auto state = std::make_unique<State>(out, std::move(options));
  if (state->encrypted()) {
    state->salt = random_bytes(16);
    state->key =
        derive_aes_key(state->options.password, state->salt, state->options.aes_cycles_power);
  }
  const Bytes reserved(kStartHeaderSize, 0);
  if (auto w = out.write(reserved); !w) return std::unexpected(w.error());
  return Writer(std::move(state));
}

std::expected<void, Error> Writer::add(std::string name, bool is_directory, const Times& times,
                                       const DataSource* data) {
  State& s = *state_;
  if (s.finished) return std::unexpected(Error{Error::Kind::Io, "archive already finished"});
  EntryRecord entry{std::move(name), is_directory, false, times};
  if (!is_directory && data) {
    // A source with no bytes gives an empty file, which 7z stores without a stream.
    Bytes first(kStep);
    auto got = (*data)(first);
    if (!got) return std::unexpected(got.error());
    if (*got > 0) {
      first.resize(*got);
      OutputSink sink(s.out);
      auto folder = s.encode_block(s.options.method, s.options.preset, first, data, sink);
      if (!folder) return std::unexpected(folder.error());
      s.position += folder->packed_size;
      s.folders.push_back(std::move(*folder));
      entry.has_stream = true;
    }
  }
  s.entries.push_back(std::move(entry));
  return {};
}

std::expected<void, Error> Writer::finish() {
  State& s = *state_;
  if (s.finished) return std::unexpected(Error{Error::Kind::Io, "archive already finished"});
  s.finished = true;
  Bytes header = build_header(s.entries, s.folders);

  // The header is stored encoded (compressed, and encrypted under a password) when that makes it
  // more than 20 bytes shorter; otherwise plain.
  BufferSink packed;
  auto folder = s.encode_block(WriterOptions::Method::Lzma2, 6, header, nullptr, packed);
  if (!folder) return std::unexpected(folder.error());
  if (packed.bytes.size() + 20 < header.size()) {
    if (auto w = s.out.write(packed.bytes); !w) return w;
    Bytes encoded;
    encoded.push_back(kEncodedHeader);
    put_streams(encoded, {*folder}, s.position - kStartHeaderSize, true);
    encoded.push_back(kEnd);
    s.position += packed.bytes.size();
    header = std::move(encoded);
  }
  if (auto w = s.out.write(header); !w) return w;

  Bytes start(kSignature, kSignature + 6);
  start.push_back(0);
  start.push_back(4);
  Bytes tail;
  put_u64(tail, s.position - kStartHeaderSize);
  put_u64(tail, header.size());
  put_u32(tail, crc32(header));
  put_u32(start, crc32(tail));
  start.insert(start.end(), tail.begin(), tail.end());
  return s.out.write_at(0, start);
}

}  // namespace vantorel::base::sevenz
