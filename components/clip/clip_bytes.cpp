#include "components/clip/clip_bytes.h"

namespace vantorel::clip {

ClipBytes::ClipBytes(base::Bytes bytes) {
  if (!bytes.empty()) bytes_ = std::make_shared<const base::Bytes>(std::move(bytes));
}

ClipBytes::ClipBytes(base::ByteView bytes) {
  if (!bytes.empty()) bytes_ = std::make_shared<const base::Bytes>(bytes.begin(), bytes.end());
}

ClipBytes ClipBytes::from_text(std::string_view text) { return ClipBytes(base::as_bytes(text)); }

}  // namespace vantorel::clip
