#include "components/kit/history/history_item_json.h"

namespace vantorel::kit::history {

void write_json(std::string& out, const ClipHistoryItem& item) {
  json::clip_item_visitor().write(out, item);
}

void write_json(std::string& out, const ClipDocHistoryItem& item) {
  json::doc_item_visitor().write(out, item);
}

base::json::Result<ClipHistoryItem> clip_history_item_from_text(std::string_view text) {
  return base::json::from_text(text, [](auto& d) { return json::read_clip_item(d); });
}

base::json::Result<ClipDocHistoryItem> doc_history_item_from_text(std::string_view text) {
  return base::json::from_text(text, [](auto& d) { return json::read_doc_item(d); });
}

}  // namespace vantorel::kit::history
