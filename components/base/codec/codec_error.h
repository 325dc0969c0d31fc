#pragma once

// The error of the byte codecs in this directory (basE91, raw LZMA2, bincode).

#include <string>

namespace vantorel::base {

struct CodecError {
  enum class Kind {
    Truncated,      // the input ended before the value or stream was complete
    Corrupt,        // the input is not a valid encoding (detail says where and why)
    LimitExceeded,  // decoding would exceed a caller's size or memory limit
    Unsupported,    // valid, but uses a feature or width this decoder does not take
    Internal,       // the underlying library failed for a reason of its own
  };
  Kind kind;
  std::string detail;

  // "Corrupt: invalid bool value 2 at offset 7" and the like.
  std::string to_string() const;
  // "Corrupt(\"invalid bool value 2 at offset 7\")" and the like.
  std::string debug_string() const;
};

}  // namespace vantorel::base
