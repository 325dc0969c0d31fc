#pragma once

// Keeping sensitive values out of logs.
//
// error_text() is what a log call puts in its error= field: the error's display text with URLs
// cut to scheme and host, absolute file paths replaced by "<path>", and the whole cut to 200
// characters. Redacted<T> wraps a secret (a password, a key) so that no text form of it, nor of
// anything that holds it, ever shows the secret.
//
// Thread-safe: the patterns are compiled once, on first use, and shared read-only.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "components/base/bytes.h"
#include "components/base/text/display.h"

namespace vantorel::foundation::logging {

// The longest error_text, in characters (Unicode scalar values), before the "…" it then ends
// with.
inline constexpr std::size_t kErrorTextMaxChars = 200;

// Redacts `text` in this order (the order matters: a URL's path is gone before paths are
// looked for):
// 1. a URL keeps its scheme and host, the rest becomes "/…" (credentials before the host are
//    dropped too);
// 2. an absolute Unix path with at least one directory (after the start, white space, a quote,
//    "(" or "=", which stays) becomes "<path>"; a bare "/tmp" stays;
// 3. a Windows path (drive letter, ":\") becomes "<path>";
// 4. more than 200 characters are cut to 200 followed by "…".
std::string redact_error_text(std::string_view text);

// The redacted, shortened display text of any error (anything with a display text).
template <base::text::Displayable E>
std::string error_text(const E& error) {
  return redact_error_text(base::text::display_text(error));
}

// A secret that never shows itself: its display and debug texts are "<redacted>" whatever it
// holds. Texts and byte buffers are overwritten with zeros before their memory is released.
// Not thread-safe (a plain value).
template <class T>
class Redacted {
 public:
  explicit Redacted(T value) : value_(std::move(value)) {}
  Redacted(const Redacted& other) : value_(other.value_) {}
  // Copies instead of moving, so the source's buffer (small strings live inside the object) is
  // wiped by the source rather than left behind.
  Redacted(Redacted&& other) noexcept(std::is_nothrow_copy_constructible_v<T>)
      : value_(other.value_) {
    other.wipe();
  }
  Redacted& operator=(Redacted other) {
    wipe();
    value_ = other.value_;
    return *this;
  }
  ~Redacted() { wipe(); }

  // The secret itself, for the one place that must use it.
  const T& expose() const { return value_; }

  std::string to_string() const { return "<redacted>"; }
  std::string debug_string() const { return "<redacted>"; }

 private:
  void wipe() {
    if constexpr (std::is_same_v<T, std::string>) {
      base::secure_zero({reinterpret_cast<std::uint8_t*>(value_.data()), value_.size()});
      value_.clear();
    } else if constexpr (std::is_same_v<T, base::Bytes>) {
      base::secure_zero(value_);
      value_.clear();
    }
  }

  T value_;
};

}  // namespace vantorel::foundation::logging

template <class T>
struct fmt::formatter<vantorel::foundation::logging::Redacted<T>>
    : fmt::formatter<std::string_view> {
  auto format(const vantorel::foundation::logging::Redacted<T>&, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format("<redacted>", ctx);
  }
};
