#include "components/platform/pasteboard.h"

#include <algorithm>
#include <utility>

namespace vantorel::platform {

PasteboardItem::PasteboardItem(std::vector<Representation> representations) {
  for (auto& r : representations) set_data(std::move(r.type), std::move(r.data));
}

std::vector<std::string> PasteboardItem::types() const {
  std::vector<std::string> out;
  out.reserve(representations_.size());
  for (const auto& r : representations_) out.push_back(r.type);
  return out;
}

std::optional<base::Bytes> PasteboardItem::data_for_type(std::string_view type) const {
  for (const auto& r : representations_) {
    if (r.type == type) return r.unavailable ? std::nullopt : std::optional<base::Bytes>(r.data);
  }
  return std::nullopt;
}

bool PasteboardItem::set_data(std::string type, base::Bytes data) {
  if (type.empty()) return false;
  auto it = std::find_if(representations_.begin(), representations_.end(),
                         [&](const Representation& r) { return r.type == type; });
  if (it != representations_.end()) {
    it->data = std::move(data);
    it->unavailable = false;
  } else {
    representations_.push_back({std::move(type), std::move(data)});
  }
  return true;
}

bool PasteboardItem::declare_without_data(std::string type) {
  if (type.empty()) return false;
  const std::string declared = type;
  set_data(std::move(type), {});
  for (auto& r : representations_) {
    if (r.type == declared) r.unavailable = true;
  }
  return true;
}

bool PasteboardItem::set_string(std::string type, std::string_view text) {
  auto bytes = base::as_bytes(text);
  return set_data(std::move(type), base::Bytes(bytes.begin(), bytes.end()));
}

}  // namespace vantorel::platform
