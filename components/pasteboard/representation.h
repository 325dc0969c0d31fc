#pragma once

// One pasteboard entry made ready to be offered to a pasteboard item, and the encoding of file
// paths as file URLs. Pure functions apart from reading stored bytes; thread-safe.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "components/base/bytes.h"
#include "components/pasteboard/clipboard_errors.h"
#include "components/pasteboard/pasteboard_item.h"
#include "components/platform/pasteboard.h"

namespace vantorel::pasteboard::clipboard_sys::representation {

inline constexpr std::string_view kFileUrlType = "public.file-url";

struct EncodedRepresentation {
  std::string type_identifier;
  // Bytes are offered as data, a text as a string.
  std::variant<base::Bytes, std::string> payload;

  // Offers the representation to `item`; the item's answer.
  bool offer_to(platform::PasteboardItem& item) const;
  friend bool operator==(const EncodedRepresentation&, const EncodedRepresentation&) = default;
};

// The absolute "file://" URL of a path, not marked as a directory: a relative path is taken from
// the current directory, and every byte outside the unreserved characters, "/" and the
// characters a URL path allows as they are is percent-encoded. nullopt for an empty path.
std::optional<std::string> file_url_for_path(std::string_view path);

// A File entry becomes the text of its file URL under "public.file-url" (the file need not
// exist; nullopt when no URL can be made); a Data entry becomes all of its bytes under its own
// type. Reading stored bytes fails with MacOs holding the I/O error (Io), the conversion error
// (Utf8), or WriteFailed for any other failure.
std::expected<std::optional<EncodedRepresentation>, Error> encode_entry(const Entry& entry);

}  // namespace vantorel::pasteboard::clipboard_sys::representation
