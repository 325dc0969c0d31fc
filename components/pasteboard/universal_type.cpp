#include "components/pasteboard/universal_type.h"

namespace vantorel::pasteboard::universal_type {

const UniversalType* lookup_single(const MimeTypeMap& map, std::string_view key) noexcept {
  const auto* found =
      find_with_lowercase_retry(key, [&](std::string_view k) { return map.find(k); });
  return found == nullptr ? nullptr : *found;
}

std::span<const std::string_view> lookup_str_slice(const ExtensionMap& map,
                                                   std::string_view key) noexcept {
  const auto* found =
      find_with_lowercase_retry(key, [&](std::string_view k) { return map.find(k); });
  return found == nullptr ? std::span<const std::string_view>() : *found;
}

}  // namespace vantorel::pasteboard::universal_type
