#include "components/kit/clip_summary/clip_summary_json.h"

#include "components/base/json/writer.h"
#include "components/clip/clip_json.h"

namespace vantorel::kit::clip_summary {
namespace {

using base::json::write_string;
using base::json::write_unsigned;

void key(std::string& out, std::string_view name) {
  write_string(out, name);
  out += ':';
}

}  // namespace

void serialize(std::string& out, const ClipDataSummary& data) {
  out += '{';
  key(out, "id");
  write_string(out, data.id);
  out += ',';
  key(out, "descriptor");
  clip::write_json(out, data.descriptor);
  out += ',';
  key(out, "size");
  write_unsigned(out, data.size);
  out += '}';
}

void serialize(std::string& out, const ClipFileSummary& file) {
  out += '{';
  key(out, "id");
  write_string(out, file.id);
  out += ',';
  key(out, "descriptor");
  clip::write_json(out, file.descriptor);
  out += ',';
  key(out, "size");
  write_unsigned(out, file.size);
  out += ',';
  key(out, "name");
  if (file.name) {
    write_string(out, *file.name);
  } else {
    out += "null";
  }
  out += '}';
}

void serialize(std::string& out, const ClipEntrySummary& entry) {
  if (const auto* data = std::get_if<ClipEntrySummary::Data>(&entry.value)) {
    out += "{\"data\":{\"inner\":";
    serialize(out, data->inner);
  } else {
    out += "{\"file\":{\"inner\":";
    serialize(out, std::get<ClipEntrySummary::File>(entry.value).inner);
  }
  out += "}}";
}

void serialize(std::string& out, const ClipItemSummary& item) {
  out += "{\"entries\":[";
  for (std::size_t i = 0; i < item.entries.size(); ++i) {
    if (i > 0) out += ',';
    serialize(out, item.entries[i]);
  }
  out += "]}";
}

void serialize(std::string& out, const ClipContentSummary& content) {
  out += "{\"items\":[";
  for (std::size_t i = 0; i < content.items.size(); ++i) {
    if (i > 0) out += ',';
    serialize(out, content.items[i]);
  }
  out += "],";
  key(out, "change_time");
  write_unsigned(out, content.change_time);
  out += ',';
  key(out, "change_count");
  write_unsigned(out, content.change_count);
  if (content.source_language) {
    out += ',';
    key(out, "source_language");
    write_string(out, *content.source_language);
  }
  out += '}';
}

void serialize(std::string& out, const ClipSummary& summary) {
  out += '{';
  key(out, "id");
  write_string(out, summary.id);
  out += ',';
  key(out, "source");
  clip::write_json(out, summary.source);
  out += ',';
  key(out, "content");
  serialize(out, summary.content);
  out += '}';
}

base::json::Result<ClipSummary> summary_from_text(std::string_view text) {
  return base::json::from_text(text, [](auto& d) { return json::read_summary(d); });
}

}  // namespace vantorel::kit::clip_summary
