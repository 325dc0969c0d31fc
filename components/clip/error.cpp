#include "components/clip/error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/text/display.h"

namespace vantorel::clip {

namespace {

constexpr base::error::KindTable<IoErrorKind, IoErrorKind::kUncategorized> kIoErrorKinds{{
    {IoErrorKind::kNotFound, "NotFound"},
    {IoErrorKind::kPermissionDenied, "PermissionDenied"},
    {IoErrorKind::kAlreadyExists, "AlreadyExists"},
    {IoErrorKind::kInvalidInput, "InvalidInput"},
    {IoErrorKind::kInvalidData, "InvalidData"},
    {IoErrorKind::kUnexpectedEof, "UnexpectedEof"},
    {IoErrorKind::kInterrupted, "Interrupted"},
    {IoErrorKind::kIsADirectory, "IsADirectory"},
    {IoErrorKind::kNotADirectory, "NotADirectory"},
    {IoErrorKind::kFilesystemLoop, "FilesystemLoop"},
    {IoErrorKind::kInvalidFilename, "InvalidFilename"},
    {IoErrorKind::kStorageFull, "StorageFull"},
    {IoErrorKind::kOther, "Other"},
    {IoErrorKind::kUncategorized, "Uncategorized"},
}};

// What a variant of Error carries: nothing (the text is the bare name), a text, or an I/O error.
enum class Payload : std::uint8_t { kNone, kText, kIo };

struct ErrorKindRow {
  Error::Kind kind;
  std::string_view name;
  Payload payload;
  bool has_source;
};

using EK = Error::Kind;

constexpr base::error::KindTable<EK, EK::kDataInMemory, ErrorKindRow> kErrorKinds{{
    {EK::kIo, "Io", Payload::kIo, true},
    {EK::kUrlParse, "UrlParse", Payload::kText, true},
    {EK::kWalkDir, "WalkDir", Payload::kText, true},
    {EK::kInvalidFilename, "InvalidFilename", Payload::kText, false},
    {EK::kInvalidUTType, "InvalidUTType", Payload::kText, false},
    {EK::kInvalidUri, "InvalidUri", Payload::kText, false},
    {EK::kFileNotFound, "FileNotFound", Payload::kNone, false},
    {EK::kDataInMemory, "DataInMemory", Payload::kNone, false},
}};

constexpr base::error::KindTable<PathError::Kind, PathError::Kind::kIo> kPathErrorKinds{{
    {PathError::Kind::kStripPrefix, "StripPrefix"},
    {PathError::Kind::kIo, "Io"},
}};

IoErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT:
      return IoErrorKind::kNotFound;
    case EACCES:
    case EPERM:
      return IoErrorKind::kPermissionDenied;
    case EEXIST:
      return IoErrorKind::kAlreadyExists;
    case EINVAL:
      return IoErrorKind::kInvalidInput;
    case EINTR:
      return IoErrorKind::kInterrupted;
    case EISDIR:
      return IoErrorKind::kIsADirectory;
    case ENOTDIR:
      return IoErrorKind::kNotADirectory;
    case ELOOP:
      return IoErrorKind::kFilesystemLoop;
    case ENAMETOOLONG:
      return IoErrorKind::kInvalidFilename;
    case ENOSPC:
      return IoErrorKind::kStorageFull;
    default:
      return IoErrorKind::kUncategorized;
  }
}

std::string os_description(int code) {
  char buf[256];
  // The GNU variant returns the text, which may or may not live in `buf`.
  const char* text = strerror_r(code, buf, sizeof buf);
  return text != nullptr ? std::string(text) : std::string("Unknown error");
}

// Wraps what a variant carries as "Name(inner)" or, alternately, on its own indented line.
std::string wrap(std::string_view name, const std::string& inner, bool alternate) {
  if (!alternate) return fmt::format("{}({})", name, inner);
  return fmt::format("{}(\n    {},\n)", name, inner);
}

}  // namespace

std::string_view io_error_kind_name(IoErrorKind kind) { return kIoErrorKinds.name(kind); }

IoError IoError::from_errno(int code) {
  IoError e;
  e.form_ = Form::kOs;
  e.kind_ = kind_of_errno(code);
  e.os_code_ = code;
  e.message_ = os_description(code);
  return e;
}

IoError IoError::custom(IoErrorKind kind, std::string message) {
  IoError e;
  e.form_ = Form::kCustom;
  e.kind_ = kind;
  e.message_ = std::move(message);
  return e;
}

IoError IoError::simple(IoErrorKind kind, std::string message) {
  IoError e = custom(kind, std::move(message));
  e.form_ = Form::kSimple;
  return e;
}

std::string IoError::to_string() const {
  if (form_ == Form::kOs) return fmt::format("{} (os error {})", message_, *os_code_);
  return message_;
}

std::string IoError::debug(bool alternate, int indent) const {
  std::string head;
  std::vector<std::pair<std::string, std::string>> fields;
  switch (form_) {
    case Form::kOs:
      head = "Os";
      fields = {{"code", std::to_string(*os_code_)},
                {"kind", std::string(io_error_kind_name(kind_))},
                {"message", base::text::debug_quote(message_)}};
      break;
    case Form::kCustom:
      head = "Custom";
      fields = {{"kind", std::string(io_error_kind_name(kind_))},
                {"error", base::text::debug_quote(message_)}};
      break;
    case Form::kSimple:
      head = "Error";
      fields = {{"kind", std::string(io_error_kind_name(kind_))},
                {"message", base::text::debug_quote(message_)}};
      break;
  }
  std::string out = head;
  if (!alternate) {
    out += " {";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      out += i == 0 ? " " : ", ";
      out += fields[i].first + ": " + fields[i].second;
    }
    out += " }";
    return out;
  }
  const std::string pad(static_cast<std::size_t>(indent) + 4, ' ');
  out += " {\n";
  for (const auto& [k, v] : fields) out += pad + k + ": " + v + ",\n";
  out += std::string(static_cast<std::size_t>(indent), ' ') + "}";
  return out;
}

std::string_view error_kind_name(Error::Kind kind) { return kErrorKinds.name(kind); }

Error Error::io(IoError error) {
  Error e;
  e.kind_ = Kind::kIo;
  e.detail_ = error.to_string();
  e.io_ = std::move(error);
  return e;
}

Error Error::url_parse(std::string message) {
  Error e;
  e.kind_ = Kind::kUrlParse;
  e.detail_ = std::move(message);
  return e;
}

Error Error::walk_dir(std::string message) {
  Error e;
  e.kind_ = Kind::kWalkDir;
  e.detail_ = std::move(message);
  return e;
}

Error Error::invalid_filename(std::string text) {
  Error e;
  e.kind_ = Kind::kInvalidFilename;
  e.detail_ = std::move(text);
  return e;
}

Error Error::invalid_ut_type(std::string text) {
  Error e;
  e.kind_ = Kind::kInvalidUTType;
  e.detail_ = std::move(text);
  return e;
}

Error Error::invalid_uri(std::string text) {
  Error e;
  e.kind_ = Kind::kInvalidUri;
  e.detail_ = std::move(text);
  return e;
}

Error Error::file_not_found() { return Error(); }

Error Error::data_in_memory() {
  Error e;
  e.kind_ = Kind::kDataInMemory;
  return e;
}

bool Error::has_source() const { return kErrorKinds[kind_].has_source; }

std::string Error::to_string() const {
  if (kErrorKinds[kind_].payload == Payload::kNone) return std::string(error_kind_name(kind_));
  return base::error::wrapped_text(error_kind_name(kind_), detail_);
}

std::string Error::debug(bool alternate) const {
  if (kErrorKinds[kind_].payload == Payload::kNone) return std::string(error_kind_name(kind_));
  const std::string inner = io_ ? io_->debug(alternate, 4) : base::text::debug_quote(detail_);
  return wrap(error_kind_name(kind_), inner, alternate);
}

PathError PathError::strip_prefix(std::string text) {
  PathError e;
  e.kind_ = Kind::kStripPrefix;
  e.detail_ = std::move(text);
  return e;
}

PathError PathError::io(IoError error) {
  PathError e;
  e.kind_ = Kind::kIo;
  e.detail_ = error.to_string();
  e.io_ = std::move(error);
  return e;
}

std::string PathError::to_string() const {
  return base::error::wrapped_text(kPathErrorKinds.name(kind_), detail_);
}

std::string PathError::debug(bool alternate) const {
  const std::string inner = io_ ? io_->debug(alternate, 4) : base::text::debug_quote(detail_);
  return wrap(kPathErrorKinds.name(kind_), inner, alternate);
}

}  // namespace vantorel::clip
