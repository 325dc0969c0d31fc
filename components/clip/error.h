#pragma once

// Errors of the clip model. Error is what building local paths, file references, file entries
// and file assets reports; PathError is the error of a path operation that the pasteboard and the
// application carry. Text forms are "<Variant>: <detail>" (or the bare variant name); debug forms
// follow "<Variant>(<debug of what it carries>)". Plain values; thread-compatible.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::clip {

// The kinds of I/O error the model tells apart (named as in debug output).
enum class IoErrorKind : std::uint8_t {
  kNotFound,
  kPermissionDenied,
  kAlreadyExists,
  kInvalidInput,
  kInvalidData,
  kUnexpectedEof,
  kInterrupted,
  kIsADirectory,
  kNotADirectory,
  kFilesystemLoop,
  kInvalidFilename,
  kStorageFull,
  kOther,
  kUncategorized,
};

std::string_view io_error_kind_name(IoErrorKind kind);

// One I/O failure: an error number of the operating system, or a kind with a message.
class IoError {
 public:
  // An error of the operating system; its kind follows from the number.
  static IoError from_errno(int code);
  // An error raised by this model with its own message.
  static IoError custom(IoErrorKind kind, std::string message);
  // A fixed message of the I/O layer (such as "failed to fill whole buffer").
  static IoError simple(IoErrorKind kind, std::string message);

  IoErrorKind kind() const { return kind_; }
  std::optional<int> os_code() const { return os_code_; }
  // "No such file or directory (os error 2)" for an OS error, else the message.
  std::string to_string() const;
  // "Os { code: 2, kind: NotFound, message: \"...\" }", "Custom { kind: ..., error: \"...\" }" or
  // "Error { kind: ..., message: \"...\" }"; `alternate` spreads it over indented lines.
  std::string debug(bool alternate = false, int indent = 0) const;
  // debug() on one line: the debug text an error that wraps this one shows.
  std::string debug_string() const { return debug(); }

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  enum class Form : std::uint8_t { kOs, kCustom, kSimple };
  Form form_ = Form::kOs;
  IoErrorKind kind_ = IoErrorKind::kOther;
  std::optional<int> os_code_;
  std::string message_;
};

class Error {
 public:
  enum class Kind : std::uint8_t {
    kIo,
    kUrlParse,
    kWalkDir,
    kInvalidFilename,
    kInvalidUTType,
    kInvalidUri,
    kFileNotFound,
    kDataInMemory,
  };

  static Error io(IoError error);
  static Error url_parse(std::string message);
  static Error walk_dir(std::string message);
  static Error invalid_filename(std::string text);
  static Error invalid_ut_type(std::string text);
  static Error invalid_uri(std::string text);
  static Error file_not_found();
  static Error data_in_memory();

  Kind kind() const { return kind_; }
  // The text carried (the message of Io, UrlParse and WalkDir included); empty for the two
  // variants that carry nothing.
  const std::string& detail() const { return detail_; }
  // The carried I/O error of Io.
  const std::optional<IoError>& io_error() const { return io_; }
  // Whether the error has a source error: Io, UrlParse and WalkDir do.
  bool has_source() const;
  std::string to_string() const;
  // "Io(Os { code: 2, ... })", "InvalidUri(\"...\")", "FileNotFound"; `alternate` spreads it
  // over indented lines.
  std::string debug(bool alternate = false) const;
  // debug() on one line: the debug text an error that wraps this one shows.
  std::string debug_string() const { return debug(); }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Kind kind_ = Kind::kFileNotFound;
  std::string detail_;
  std::optional<IoError> io_;
};

std::string_view error_kind_name(Error::Kind kind);

class PathError {
 public:
  enum class Kind : std::uint8_t { kStripPrefix, kIo };

  static PathError strip_prefix(std::string text);
  static PathError io(IoError error);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  const std::optional<IoError>& io_error() const { return io_; }
  bool has_source() const { return kind_ == Kind::kIo; }
  std::string to_string() const;
  std::string debug(bool alternate = false) const;
  std::string debug_string() const { return debug(); }

  friend bool operator==(const PathError&, const PathError&) = default;

 private:
  Kind kind_ = Kind::kStripPrefix;
  std::string detail_;
  std::optional<IoError> io_;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace vantorel::clip
