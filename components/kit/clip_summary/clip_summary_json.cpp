#include "components/kit/clip_summary/clip_summary_json.h"

namespace vantorel::kit::clip_summary {

// An entry is a one-member object naming its kind; the records inside come from the forms.
void write_json(std::string& out, const ClipEntrySummary& entry) {
  if (const auto* data = std::get_if<ClipEntrySummary::Data>(&entry.value)) {
    out += "{\"data\":";
    json::data_entry_visitor().write(out, *data);
  } else {
    out += "{\"file\":";
    json::file_entry_visitor().write(out, std::get<ClipEntrySummary::File>(entry.value));
  }
  out += '}';
}

void write_json(std::string& out, const ClipItemSummary& item) {
  json::item_summary_visitor().write(out, item);
}

void write_json(std::string& out, const ClipSummary& summary) {
  json::summary_visitor().write(out, summary);
}

base::json::Result<ClipSummary> summary_from_text(std::string_view text) {
  return base::json::from_text(text, [](auto& d) { return json::read_summary(d); });
}

}  // namespace vantorel::kit::clip_summary
