#pragma once

// ClipBytes: the bytes of a data entry held in memory. Immutable and shared: copying a clip
// shares its byte buffers instead of duplicating them, and since no holder can change the bytes
// in place, every copy still behaves as an independent value (replacing a copy's bytes leaves
// the original untouched). Thread-safe for concurrent reads and copies.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "components/base/bytes.h"

namespace vantorel::clip {

class ClipBytes {
 public:
  ClipBytes() = default;
  // Takes over the buffer without copying it.
  explicit ClipBytes(base::Bytes bytes);
  // Copies the bytes once.
  explicit ClipBytes(base::ByteView bytes);
  static ClipBytes from_text(std::string_view text);

  base::ByteView view() const { return bytes_ ? base::ByteView(*bytes_) : base::ByteView(); }
  std::string_view chars() const { return base::as_chars(view()); }
  std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
  bool empty() const { return size() == 0; }

  friend bool operator==(const ClipBytes& a, const ClipBytes& b) {
    if (a.bytes_ == b.bytes_) return true;
    return a.size() == b.size() &&
           (a.size() == 0 || std::memcmp(a.view().data(), b.view().data(), a.size()) == 0);
  }

 private:
  std::shared_ptr<const base::Bytes> bytes_;
};

}  // namespace vantorel::clip
