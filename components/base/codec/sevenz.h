#pragma once

// The 7z archive container: a writer of non-solid archives (every file with data is its own
// block, stored or LZMA2-compressed, optionally encrypted with 7zAES) and a reader of the archives
// 7-Zip writes (solid or not; Copy, LZMA, LZMA2 and 7zAES coders; plain or encoded headers).
// Data is streamed through the coders in 64 KiB steps, so memory stays flat whatever the size of
// the entries. A Writer or Reader is used by one thread at a time.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"

namespace vantorel::base::sevenz {

struct Error {
  enum class Kind : std::uint8_t {
    BadSignature,      // the input does not start with the 7z signature
    PasswordRequired,  // encrypted content, and no password was given
    MaybeBadPassword,  // encrypted content that does not decode with the given password
    Unsupported,       // a coder or feature this reader does not implement
    Corrupt,           // the archive's structure or compressed data is damaged or truncated
    UnsafeEntryName,   // an entry would be written outside the destination
    Io,                // reading or writing a file or stream failed
  };
  Kind kind;
  std::string detail;

  // "Corrupt: next header lies beyond the end of the archive" and the like; BadSignature shows
  // the six bytes found ("BadSignature: [0, 0, 0, 0, 0, 0]").
  std::string to_string() const;
  // "Corrupt(\"header ends early\")", or the bare name when there is no detail.
  std::string debug_string() const;
  bool is_password_failure() const {
    return kind == Kind::PasswordRequired || kind == Kind::MaybeBadPassword;
  }
  static Error bad_signature(std::span<const std::uint8_t, 6> found);
  static Error io(std::string_view what, int errnum);
};

inline constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

// A seekable destination. The writer appends with write() and fills in the start header at the
// end with write_at(0, ...).
class Output {
 public:
  virtual ~Output() = default;
  [[nodiscard]] virtual std::expected<void, Error> write(ByteView data) = 0;
  [[nodiscard]] virtual std::expected<void, Error> write_at(std::uint64_t offset,
                                                            ByteView data) = 0;
};

// Writes at the current offset of an open file descriptor (not owned).
class FileOutput final : public Output {
 public:
  explicit FileOutput(int fd);
  std::expected<void, Error> write(ByteView data) override;
  std::expected<void, Error> write_at(std::uint64_t offset, ByteView data) override;

 private:
  int fd_;
  std::uint64_t start_;
};

// Appends to a byte buffer (not owned).
class MemoryOutput final : public Output {
 public:
  explicit MemoryOutput(Bytes& buffer) : buffer_(buffer), start_(buffer.size()) {}
  std::expected<void, Error> write(ByteView data) override;
  std::expected<void, Error> write_at(std::uint64_t offset, ByteView data) override;

 private:
  Bytes& buffer_;
  std::size_t start_;
};

// A seekable source of known size.
class Input {
 public:
  virtual ~Input() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to out.size() bytes at `offset`; fewer only at the end of the input.
  [[nodiscard]] virtual std::expected<std::size_t, Error> read_at(std::uint64_t offset,
                                                                  std::span<std::uint8_t> out) = 0;
};

// Reads an open file descriptor (not owned) with pread; the size is taken when it is made.
class FileInput final : public Input {
 public:
  static std::expected<FileInput, Error> open(int fd);
  std::uint64_t size() const override { return size_; }
  std::expected<std::size_t, Error> read_at(std::uint64_t offset,
                                            std::span<std::uint8_t> out) override;

 private:
  FileInput(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

// Reads bytes in memory (not owned).
class MemoryInput final : public Input {
 public:
  explicit MemoryInput(ByteView data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }
  std::expected<std::size_t, Error> read_at(std::uint64_t offset,
                                            std::span<std::uint8_t> out) override;

 private:
  ByteView data_;
};

// Times in 7z form: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
struct Times {
  std::optional<std::uint64_t> created;
  std::optional<std::uint64_t> modified;
  std::optional<std::uint64_t> accessed;
};

// Converts a POSIX time (seconds and nanoseconds since 1970) to 7z time; none when it lies before
// 1601 or beyond 64 bits.
std::optional<std::uint64_t> to_7z_time(std::int64_t seconds, std::int64_t nanoseconds);

// Pulls the next bytes of an entry's data into `out`; 0 means the end.
using DataSource = std::function<std::expected<std::size_t, Error>(std::span<std::uint8_t> out)>;

struct WriterOptions {
  enum class Method : std::uint8_t { Copy, Lzma2 };
  Method method = Method::Lzma2;
  std::uint32_t preset = 6;  // xz level 1..9 for LZMA2 (above 9 means 9)
  // Non-empty: every block and the encoded header are encrypted with 7zAES under it.
  std::string password;
  // Key stretching of 7zAES: SHA-256 rounds are 2^power.
  std::uint8_t aes_cycles_power = 8;
  // LZMA2 compresses large entries in independent blocks on up to this many threads.
  unsigned threads = 4;
};

// Writes one archive to an Output: create, add entries, finish. Entries are stored in the order
// added; names are taken as given (relative, '/'-separated).
class Writer {
 public:
  // Reserves the start header. Errors: Io.
  static std::expected<Writer, Error> create(Output& out, WriterOptions options);
  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;
  ~Writer();

  // Adds a directory (is_directory), an entry without data (data null: an empty file) or a file
  // whose bytes `data` yields. Errors: Io (writing, or the source's own error), Unsupported.
  [[nodiscard]] std::expected<void, Error> add(std::string name, bool is_directory,
                                               const Times& times, const DataSource* data);

  // Writes the header (encoded when that saves more than 20 bytes) and the start header. The
  // writer can take no more entries afterwards. Errors: Io.
  [[nodiscard]] std::expected<void, Error> finish();

 private:
  struct State;
  explicit Writer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

struct EntryInfo {
  std::string name;
  bool is_directory = false;
  bool has_stream = false;  // false for directories and empty files
  std::uint64_t size = 0;
  Times times;
};

// An opened archive: its entry list, read from the header, and the extraction of its data.
class Reader {
 public:
  // Reads the start header and the (possibly encoded) header. An empty password means none.
  // Errors: BadSignature, Corrupt, Unsupported, PasswordRequired / MaybeBadPassword (an encrypted
  // header), Io.
  static std::expected<Reader, Error> open(Input& in, std::string_view password);
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  const std::vector<EntryInfo>& entries() const;
  // Whether any block is encrypted.
  bool has_encrypted_content() const;

  // Calls `sink` with the data of every entry that has a stream, in archive order, in chunks;
  // each entry's checksum is verified after its last chunk. Errors: Corrupt (including checksum
  // mismatches), Unsupported, PasswordRequired, MaybeBadPassword (encrypted data that does not
  // decode or does not match its checksum), Io, or the sink's own error.
  using DataSink = std::function<std::expected<void, Error>(std::size_t entry, ByteView chunk)>;
  [[nodiscard]] std::expected<void, Error> read_all(const DataSink& sink);

  // Writes every entry below `dest` (created with its parents when missing): directories,
  // files with their data and stored modification and access times. Names that are absolute or
  // hold an empty, "." or ".." component are refused (UnsafeEntryName) before anything is
  // written; the empty name stands for `dest` itself. Nothing is ever created through a symbolic
  // link, and an entry that already exists is refused. Entries written before a failure stay.
  [[nodiscard]] std::expected<void, Error> extract_all(const std::filesystem::path& dest);

 private:
  struct State;
  explicit Reader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantorel::base::sevenz
