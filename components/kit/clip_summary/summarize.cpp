#include "components/kit/clip_summary/summarize.h"

namespace vantorel::kit::clip_summary {

ClipFileSummary to_summary(const clip::ClipFile& file) {
  const clip::ClipFileRef& reference = file.asset.reference;
  ClipFileSummary summary{reference.id.query, file.descriptor, reference.size, std::nullopt};
  if (auto name = reference.path.file_name()) summary.name = std::string(*name);
  return summary;
}

ClipItemSummary to_summary(const clip::ClipItem& item) {
  ClipItemSummary summary;
  summary.entries.reserve(item.entries.size());
  for (const clip::ClipEntry& entry : item.entries) {
    if (const clip::ClipFile* file = entry.file()) {
      summary.entries.push_back({ClipEntrySummary::File{to_summary(*file)}});
      continue;
    }
    const clip::ClipData& data = *entry.data();
    const std::uint64_t size = data.storage.in_memory() != nullptr
                                   ? data.storage.in_memory()->size()
                                   : data.storage.on_disk()->reference.size;
    summary.entries.push_back(
        {ClipEntrySummary::Data{{data.storage.content_id(), data.descriptor, size}}});
  }
  return summary;
}

ClipContentSummary to_summary(const clip::ClipContent& content) {
  ClipContentSummary summary;
  summary.items.reserve(content.items.size());
  for (const clip::ClipItem& item : content.items) summary.items.push_back(to_summary(item));
  summary.change_time = content.change_time.clamped_unsigned();
  summary.change_count = content.change_count;
  summary.source_language = content.source_language;
  return summary;
}

}  // namespace vantorel::kit::clip_summary
