#pragma once

// How similar two clip contents are: the Jaccard index of their item multisets, where two items
// match when their entries give the same (descriptor, entry id) pairs whatever their order. The
// capture ingest uses it to skip a capture that repeats the previous one. Pure functions; entry
// ids of on-disk data read the stored files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "components/clip/clip_data.h"

namespace vantorel::clip {

struct ClipContent;

// The exact item key: for each entry in (descriptor, entry id) order, "descriptor|id|".
std::string compute_item_content_id(std::span<const ClipEntry> entries);
// The digest item key: SipHash-1-3 (zero key) over descriptor, 0xFF, id, 0xFF per entry in the
// same order, as 8 bytes, most significant first.
std::array<std::uint8_t, 8> compute_item_hash(std::span<const ClipEntry> entries);
// True for more than 50 items, or when an entry of the first five items has an id longer than
// 32 bytes; contents built by the system then use exact keys.
bool should_use_optimized_matching(std::span<const ClipItem> items, std::size_t count);
// 1.0 for contents whose items match one for one (and for two empty contents), 0.0 when no item
// matches; computed in 32-bit floating point.
float similarity(const ClipContent& self, const ClipContent& other);

}  // namespace vantorel::clip
