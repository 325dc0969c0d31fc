#include "components/base/error/error_text.h"

#include <fmt/format.h>

namespace vantorel::base::error {

std::string wrapped_text(std::string_view name, std::string_view inner) {
  return fmt::format("{}: {}", name, inner);
}

std::string wrapped_debug(std::string_view name, std::string_view inner_debug) {
  return fmt::format("{}({})", name, inner_debug);
}

std::string quoted_debug(std::string_view name, std::string_view text) {
  return wrapped_debug(name, text::debug_quote(text));
}

}  // namespace vantorel::base::error
