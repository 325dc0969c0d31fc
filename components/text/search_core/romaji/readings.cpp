#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "components/base/text/utf8.h"
#include "components/text/search_core/romaji/romaji.h"

namespace vantorel::text::search_core::romaji {

namespace readings_data {
extern const std::size_t kFrameSize;
extern const std::uint8_t kFrame[];
}  // namespace readings_data

namespace {

// The embedded table is part of the program: failing to open it is a defect of the build.
[[noreturn]] void build_defect(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

// Reads a LEB128 varint at `pos`; nullopt when it runs past the end or overflows.
std::optional<std::uint64_t> read_varint(const std::vector<std::uint8_t>& bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (pos >= bytes.size()) return std::nullopt;
    const std::uint8_t b = bytes[pos++];
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return value;
  }
  return std::nullopt;
}

// One node of the map, read from its offset: whether it is final, its final output and where its
// transitions begin.
struct Node {
  bool final = false;
  std::uint64_t final_output = 0;
  std::uint64_t transitions = 0;
  std::size_t first_transition = 0;
};

std::optional<Node> read_node(const std::vector<std::uint8_t>& map, std::size_t offset) {
  if (offset >= map.size()) return std::nullopt;
  Node node;
  std::size_t pos = offset;
  node.final = map[pos++] != 0;
  if (node.final) {
    const auto output = read_varint(map, pos);
    if (!output) return std::nullopt;
    node.final_output = *output;
  }
  const auto count = read_varint(map, pos);
  if (!count || *count > 256) return std::nullopt;
  node.transitions = *count;
  node.first_transition = pos;
  return node;
}

struct Step {
  std::uint64_t output = 0;
  std::size_t target = 0;
};

// Follows the transition of `node` on `byte`; nullopt when it has none (or the map is cut off).
std::optional<Step> follow(const std::vector<std::uint8_t>& map, const Node& node,
                           std::uint8_t byte) {
  std::size_t pos = node.first_transition;
  for (std::uint64_t i = 0; i < node.transitions; ++i) {
    if (pos >= map.size()) return std::nullopt;
    const std::uint8_t label = map[pos++];
    const auto output = read_varint(map, pos);
    if (!output || pos + 4 > map.size()) return std::nullopt;
    std::uint32_t target = 0;
    for (int k = 3; k >= 0; --k) target = (target << 8) | map[pos + static_cast<std::size_t>(k)];
    pos += 4;
    if (label == byte) return Step{*output, target};
    if (label > byte) return std::nullopt;
  }
  return std::nullopt;
}

bool starts_char(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

Readings load() {
  std::vector<std::uint8_t> buffer;
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) build_defect("reading table must decompress");
  ZSTD_inBuffer in{readings_data::kFrame, readings_data::kFrameSize, 0};
  // The frame declares no content size, so the output grows chunk by chunk to its end.
  bool complete = false;
  while (!complete) {
    const std::size_t chunk = ZSTD_DStreamOutSize();
    const std::size_t used = buffer.size();
    buffer.resize(used + chunk);
    ZSTD_outBuffer out{buffer.data() + used, chunk, 0};
    const std::size_t status = ZSTD_decompressStream(context, &out, &in);
    buffer.resize(used + out.pos);
    if (ZSTD_isError(status)) break;
    complete = status == 0;
    // Input used up without the frame ending and nothing more coming out: it is cut short.
    if (!complete && in.pos == in.size && out.pos < chunk) break;
  }
  ZSTD_freeDCtx(context);
  if (!complete) build_defect("reading table must decompress");

  if (buffer.size() < 4) build_defect("reading table FST must load");
  const std::size_t map_size = static_cast<std::size_t>(buffer[0]) |
                               static_cast<std::size_t>(buffer[1]) << 8 |
                               static_cast<std::size_t>(buffer[2]) << 16 |
                               static_cast<std::size_t>(buffer[3]) << 24;
  if (map_size > buffer.size() - 4 || !read_node(buffer, 4)) {
    build_defect("reading table FST must load");
  }
  std::vector<std::uint8_t> store(buffer.begin() + 4 + static_cast<std::ptrdiff_t>(map_size),
                                  buffer.end());
  std::memmove(buffer.data(), buffer.data() + 4, map_size);
  buffer.resize(map_size);
  buffer.shrink_to_fit();
  return Readings(std::move(buffer), std::move(store));
}

}  // namespace

Readings::Readings(std::vector<std::uint8_t> map, std::vector<std::uint8_t> store)
    : map_(std::move(map)), store_(std::move(store)) {}

std::optional<std::pair<std::size_t, std::string>> Readings::longest(std::string_view text,
                                                                    LookupContext context) const {
  if (text.empty()) return std::nullopt;
  auto node = read_node(map_, 0);
  if (!node) return std::nullopt;
  std::uint64_t sum = 0;
  if (context != LookupContext::Plain) {
    const auto step = follow(map_, *node, context == LookupContext::AfterNumeral ? '#' : '+');
    if (!step) return std::nullopt;
    sum += step->output;
    node = read_node(map_, step->target);
    if (!node) return std::nullopt;
  }
  std::optional<std::pair<std::size_t, std::uint64_t>> best;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto step = follow(map_, *node, static_cast<std::uint8_t>(text[i]));
    if (!step) break;
    sum += step->output;
    node = read_node(map_, step->target);
    if (!node) break;
    if (node->final && starts_char(text, i + 1)) best.emplace(i + 1, sum + node->final_output);
  }
  if (!best) return std::nullopt;

  // The value packs the reading's length in characters (low byte) and its offset in the store.
  const std::uint64_t value = best->second;
  const std::size_t length = value & 0xFF;
  const std::uint64_t offset = value >> 8;
  if (offset > store_.size() || length > store_.size() - offset) return std::nullopt;
  std::string reading;
  reading.reserve(length * 3);
  for (std::size_t k = 0; k < length; ++k) {
    base::text::append_utf8(reading, U'\u30a0' + store_[offset + k]);
  }
  return std::pair{best->first, std::move(reading)};
}

const Readings& readings() {
  static const Readings table = load();
  return table;
}

}  // namespace vantorel::text::search_core::romaji
