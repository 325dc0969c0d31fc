// Chromium's web custom data (components/pasteboard): the pickle of UTF-16 (type, value) pairs
// that Chromium-based applications put on the pasteboard.

#include <cstddef>
#include <cstdint>

#include "components/pasteboard/chromium_pickle.h"

namespace pickle = vantorel::pasteboard::chromium_pickle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vantorel::base::ByteView blob(data, size);
  if (auto parsed = pickle::parse_web_custom_data(blob); !parsed) {
    (void)pickle::pickle_error_name(parsed.error());
  }
  // The string reader on its own, over the bytes as a payload, string after string.
  std::size_t cursor = 0;
  while (cursor < size) {
    const std::size_t before = cursor;
    if (!pickle::read_utf16_string(blob, cursor) || cursor <= before) break;
  }
  return 0;
}
