#include "components/platform/drag_session.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::platform {

namespace {

using K = DragError::Kind;

constexpr base::error::KindTable<K, K::NoItems> kKinds{{
    {K::NoSourceView, "NoSourceView"},
    {K::NoPreviewImage, "NoPreviewImage"},
    {K::NoItems, "NoItems"},
}};

}  // namespace

std::string DragError::to_string() const {
  if (detail.empty()) return std::string(kKinds.name(kind));
  return base::error::wrapped_text(kKinds.name(kind), detail);
}

std::string DragError::debug_string() const {
  if (detail.empty()) return std::string(kKinds.name(kind));
  return base::error::quoted_debug(kKinds.name(kind), detail);
}

}  // namespace vantorel::platform
