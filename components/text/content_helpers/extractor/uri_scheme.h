#pragma once

// The registered URI schemes (the IANA registry, by name and status). The URL reader accepts a
// scheme only when it is found here. Constant data; thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantorel::text::content_helpers::extractor::uri_schemes {

enum class Status : std::uint8_t { Permanent, Provisional, Historical };

struct UriScheme {
  std::string_view scheme;  // the registry's name, the lookup key
  Status status = Status::Provisional;

  // The entry named `name`: looked up exactly, then (when `name` holds ASCII capitals) with them
  // lowered. "HTTPS" finds https; a key with capitals of its own is found only as written.
  static std::optional<UriScheme> from_scheme_str(std::string_view name);
};

// Every entry, sorted by name.
std::span<const UriScheme> all();

// The byte length of the longest name: a longer text is never a scheme.
std::size_t longest_scheme_bytes();

}  // namespace vantorel::text::content_helpers::extractor::uri_schemes
