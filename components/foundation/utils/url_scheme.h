#pragma once

// The check every link passes before it is handed to the system opener: links whose scheme
// reaches local or shared files, runs script or inline content, or starts handlers known to be
// abused are refused; everything else (web, mail and telephone links, other applications' own
// schemes) may be opened. Thread-safe.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::foundation::utils {

// Why a link is not opened.
struct UrlRefusal {
  enum class Kind {
    Unparseable,    // the text is not a URL
    RefusedScheme,  // the scheme is on the refused list (`scheme`, lower case)
  };
  Kind kind = Kind::Unparseable;
  std::string scheme;

  // "the link cannot be parsed as a URL" or "links with the scheme `file` are not opened".
  std::string to_string() const;

  friend bool operator==(const UrlRefusal&, const UrlRefusal&) = default;
};

// The refused schemes, in their listed order (read once from the list compiled into the
// program): file, smb, afp, nfs, cifs, ftp, ftps, javascript, vbscript, data, blob, ms-msdt,
// search-ms, search, ms-officecmd.
const std::vector<std::string>& refused_schemes();

// Reads a list of schemes: one per line, each line trimmed, blank lines and lines starting with
// "#" skipped.
std::vector<std::string> parse_scheme_list(std::string_view text);

// Nothing when `link` (white space around it ignored) may be opened; otherwise why not.
std::expected<void, UrlRefusal> check_openable_url(std::string_view link);

}  // namespace vantorel::foundation::utils
