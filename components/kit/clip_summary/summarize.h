#pragma once

// Summaries built from the clip model: of a file entry (from its recorded reference, without
// touching the file system), of an item (hashing every data entry) and of a content.
// Thread-safe (the clip is only read).

#include "components/clip/clip.h"
#include "components/kit/clip_summary/clip_summary.h"

namespace vantorel::kit::clip_summary {

// id, size and name as the entry's reference records them; the entry's own descriptor.
ClipFileSummary to_summary(const clip::ClipFile& file);
// One entry summary per entry, in order: a data entry gives its content id (hashing the bytes,
// read from the stored file when on disk) and size, a file entry its file summary.
ClipItemSummary to_summary(const clip::ClipItem& item);
// The item summaries in order, with the change time, change count and source language.
ClipContentSummary to_summary(const clip::ClipContent& content);

}  // namespace vantorel::kit::clip_summary
