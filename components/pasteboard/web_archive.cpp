#include "components/pasteboard/web_archive.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace vantorel::pasteboard::clipboard_sys {

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<std::string> string_value(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* value = nullptr;
  plist_get_string_val(node, &value);
  if (value == nullptr) return std::nullopt;
  std::string out(value);
  std::free(value);
  return out;
}

}  // namespace

std::optional<std::string> web_archive_source_url(base::ByteView archive) {
  if (archive.empty() || archive.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  plist_t parsed = nullptr;
  plist_from_memory(reinterpret_cast<const char*>(archive.data()),
                    static_cast<std::uint32_t>(archive.size()), &parsed);
  const PlistPtr root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

  plist_t main = plist_dict_get_item(root.get(), "WebMainResource");
  if (main == nullptr || plist_get_node_type(main) != PLIST_DICT) return std::nullopt;
  plist_t data = plist_dict_get_item(main, "WebResourceData");
  if (data == nullptr || plist_get_node_type(data) != PLIST_DATA) return std::nullopt;
  for (const char* key :
       {"WebResourceFrameName", "WebResourceMIMEType", "WebResourceTextEncodingName"}) {
    if (!string_value(plist_dict_get_item(main, key))) return std::nullopt;
  }
  return string_value(plist_dict_get_item(main, "WebResourceURL"));
}

}  // namespace vantorel::pasteboard::clipboard_sys
