#include "components/platform/event_tap.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::platform {

namespace {

using K = EventTapError::Kind;

constexpr base::error::KindTable<K, K::NoRunLoopSource> kKinds{{
    {K::TapRefused, "TapRefused"},
    {K::NoRunLoopSource, "NoRunLoopSource"},
}};

}  // namespace

std::string EventTapError::to_string() const { return std::string(kKinds.name(kind)); }

std::string EventTapError::debug_string() const { return to_string(); }

}  // namespace vantorel::platform
