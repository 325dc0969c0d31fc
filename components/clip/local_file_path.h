#pragma once

// LocalFilePath: one path on the local file system, validated from the forms in which files
// reach the system (a plain path, a file URI, a pasteboard value, a path text stored by an
// earlier version). Held as raw bytes in the system's path encoding (not necessarily UTF-8),
// never empty and without zero bytes; not made absolute or normalised. Plain value type;
// thread-compatible.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/clip/error.h"

namespace vantorel::clip {

class LocalFilePath {
 public:
  // The bytes unchanged. Fails with InvalidUri "Empty local file path" or "Local file path
  // contains a NUL byte".
  static Result<LocalFilePath> from_path(std::string bytes);
  // An absolute "file:" URI without query or fragment whose host is empty or "localhost",
  // percent escapes decoded to bytes (a raw byte that is not UTF-8 is kept as it is). Fails with
  // UrlParse (the URI does not parse) or InvalidUri
  // ("Expected a file URI without query or fragment", "File URI does not represent a supported
  // local path", and the two failures of from_path).
  static Result<LocalFilePath> from_file_uri(std::string_view text);
  // A "file:" URI (any letter case) read as such; another URL scheme fails with InvalidUri
  // "Expected a local path or file URI, not another URL scheme"; anything else is a plain path.
  // Nothing is trimmed.
  static Result<LocalFilePath> from_clipboard_value(std::string_view text);
  // A stored path: UTF-8 text that is a "file:" URI or another URL goes through
  // from_clipboard_value; everything else (all non-UTF-8 bytes included) is a plain path.
  static Result<LocalFilePath> from_legacy_path(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }
  std::filesystem::path path() const { return std::filesystem::path(bytes_); }

  friend bool operator==(const LocalFilePath&, const LocalFilePath&) = default;

 private:
  explicit LocalFilePath(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

// True when the text starts with a URL scheme other than "file" followed by "://" (a scheme of
// at least two characters: a letter, then letters, digits, "+", "-" or ".").
bool looks_like_other_url(std::string_view text);

// The last component of a Unix path when it is an ordinary name (not the root, "." or ".."; a
// trailing "/" or "/." is ignored).
std::optional<std::string_view> last_path_component(std::string_view path);

namespace detail {
// Parses a "file:" URI into its local path bytes (see LocalFilePath::from_file_uri).
Result<std::string> file_uri_to_path(std::string_view text);
}  // namespace detail

}  // namespace vantorel::clip
