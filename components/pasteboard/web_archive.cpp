#include "components/pasteboard/web_archive.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace vantorel::pasteboard::clipboard_sys {

namespace {

// Any program can write the pasteboard, so the archive is hostile input. libplist parses a
// binary list and frees every list by recursion, and copies a binary object afresh for each
// reference to it: a deeply nested list overflows the stack, and containers that share their
// children expand exponentially. The raw bytes are therefore bounded before libplist sees them.
// A browser's archive nests a few containers per frame, far below this depth.
constexpr std::size_t kMaxNesting = 128;
// What libplist may build from a binary list, in bytes: a small multiple of the input, since
// a writer that uniques equal strings and data makes a few objects appear more than once.
constexpr std::uint64_t kExpansionFactor = 4;
constexpr std::uint64_t kExpansionAllowance = 1 << 20;
// A libplist node costs this much beside its payload.
constexpr std::uint64_t kNodeCost = 64;
// More objects than this cannot come from a web archive and would only cost us memory here.
constexpr std::uint64_t kMaxObjects = 1 << 22;

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

std::uint64_t read_be(const std::uint8_t* p, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

// The structure of a binary list that bounds what libplist builds from it: for each object,
// the references it holds and the bytes it spans.
class BinaryListShape {
 public:
  explicit BinaryListShape(base::ByteView bytes) : bytes_(bytes) {}

  // True when the trailer is sound, no reference chain from the top object is longer than
  // kMaxNesting or circular, the fully expanded list stays within the budget and no text
  // reachable from the top object holds NUL.
  bool within_bounds() {
    if (!read_trailer()) return false;
    const std::uint64_t budget =
        kExpansionAllowance + kExpansionFactor * static_cast<std::uint64_t>(bytes_.size());
    return walk(top_, budget);
  }

 private:
  struct Object {
    std::size_t refs_at = 0;     // first reference, for containers
    std::uint64_t refs = 0;      // number of references
    std::uint64_t span = 0;      // bytes of the object's own encoding
  };

  bool read_trailer() {
    if (bytes_.size() < kBinaryMagic.size() + kTrailerSize) return false;
    const std::uint8_t* trailer = bytes_.data() + bytes_.size() - kTrailerSize;
    offset_width_ = trailer[6];
    ref_width_ = trailer[7];
    const std::uint64_t objects = read_be(trailer + 8, 8);
    top_ = read_be(trailer + 16, 8);
    table_at_ = read_be(trailer + 24, 8);
    end_ = bytes_.size() - kTrailerSize;
    if (offset_width_ < 1 || offset_width_ > 8 || ref_width_ < 1 || ref_width_ > 8) return false;
    if (objects == 0 || objects > kMaxObjects || top_ >= objects) return false;
    if (table_at_ < kBinaryMagic.size() || table_at_ > end_) return false;
    if (objects > (end_ - table_at_) / offset_width_) return false;
    objects_ = objects;
    return true;
  }

  // Reads a count that follows a marker whose low nibble is 0xF: an integer object.
  bool read_count(std::size_t& at, std::uint64_t& count) const {
    if (at >= table_at_) return false;
    const std::uint8_t marker = bytes_[at++];
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return false;
    const std::size_t width = std::size_t{1} << (marker & 0xF);
    if (width > table_at_ - at) return false;
    count = read_be(bytes_.data() + at, width);
    at += width;
    return true;
  }

  bool object_at(std::uint64_t index, Object& object) const {
    const std::uint64_t offset =
        read_be(bytes_.data() + table_at_ + index * offset_width_, offset_width_);
    if (offset < kBinaryMagic.size() || offset >= table_at_) return false;
    std::size_t at = static_cast<std::size_t>(offset);
    const std::uint8_t marker = bytes_[at++];
    const std::uint8_t kind = marker >> 4;
    std::uint64_t count = marker & 0xF;
    std::uint64_t unit = 0;  // bytes per counted element
    switch (kind) {
      case 0x1:  // integer
      case 0x2:  // real
        if (count > 4) return false;
        count = std::uint64_t{1} << count;
        unit = 1;
        break;
      case 0x3:  // date
        count = 8;
        unit = 1;
        break;
      case 0x4:  // data
      case 0x5:  // ASCII string
      case 0x7:  // UTF-8 string
        unit = 1;
        break;
      case 0x6:  // UTF-16 string
        unit = 2;
        break;
      case 0x8:  // UID
        count += 1;
        unit = 1;
        break;
      case 0xA:  // array
      case 0xB:  // ordered set
      case 0xC:  // set
        unit = ref_width_;
        break;
      case 0xD:  // dictionary: the keys' references, then the values'
        unit = 2 * std::uint64_t{ref_width_};
        break;
      default:
        count = 0;
        break;
    }
    const bool counted = kind >= 0x4 && kind != 0x8;
    if (counted && (marker & 0xF) == 0xF && !read_count(at, count)) return false;
    if (unit != 0 && count > (table_at_ - at) / unit) return false;
    if (kind >= 0xA && kind <= 0xD) {
      object.refs_at = at;
      object.refs = kind == 0xD ? 2 * count : count;
    }
    object.span = (at - offset) + count * unit;
    if (kind >= 0x5 && kind <= 0x7) return !text_holds_nul(at, count, unit);
    return true;
  }

  // libplist cuts a one-byte text at its first NUL, silently, and keeps the NUL of a two-byte
  // one; a text holding NUL is refused here either way.
  bool text_holds_nul(std::size_t at, std::uint64_t count, std::uint64_t unit) const {
    const base::ByteView text = bytes_.subspan(at, static_cast<std::size_t>(count * unit));
    for (std::size_t i = 0; i < text.size(); i += unit) {
      if (text[i] == 0 && (unit == 1 || text[i + 1] == 0)) return true;
    }
    return false;
  }

  std::uint64_t reference(const Object& object, std::uint64_t i) const {
    return read_be(bytes_.data() + object.refs_at + i * ref_width_, ref_width_);
  }

  // Depth-first over the references without recursion. A finished object keeps its height and
  // expanded size, so shared objects are measured once and charged at every reference.
  bool walk(std::uint64_t top, std::uint64_t budget) {
    enum : std::uint8_t { kUnseen, kOpen, kDone };
    std::vector<std::uint8_t> state(objects_, kUnseen);
    std::vector<std::uint8_t> height(objects_, 0);
    std::vector<std::uint64_t> size(objects_, 0);
    struct Frame {
      std::uint64_t index;
      Object object;
      std::uint64_t next = 0;
    };
    std::vector<Frame> stack;

    const auto enter = [&](std::uint64_t index) {
      Frame frame{index, {}};
      if (!object_at(index, frame.object)) return false;
      state[index] = kOpen;
      size[index] = kNodeCost + frame.object.span;
      stack.push_back(frame);
      return stack.size() <= kMaxNesting;
    };
    if (!enter(top)) return false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next == frame.object.refs) {
        const std::uint64_t done = frame.index;
        state[done] = kDone;
        stack.pop_back();
        if (!stack.empty()) {
          const std::uint64_t parent = stack.back().index;
          size[parent] += size[done];
          if (size[parent] > budget) return false;
          height[parent] = std::max<std::uint8_t>(height[parent], height[done] + 1);
        }
        continue;
      }
      const std::uint64_t child = reference(frame.object, frame.next++);
      if (child >= objects_) return false;
      if (state[child] == kOpen) return false;  // a reference cycle
      if (state[child] == kDone) {
        if (stack.size() + height[child] + 1 > kMaxNesting) return false;
        size[frame.index] += size[child];
        if (size[frame.index] > budget) return false;
        height[frame.index] = std::max<std::uint8_t>(height[frame.index], height[child] + 1);
        continue;
      }
      if (!enter(child)) return false;
    }
    return size[top] <= budget;
  }

  base::ByteView bytes_;
  std::uint8_t offset_width_ = 0;
  std::uint8_t ref_width_ = 0;
  std::uint64_t objects_ = 0;
  std::uint64_t top_ = 0;
  std::uint64_t table_at_ = 0;
  std::uint64_t end_ = 0;
};

// The greatest element nesting of an XML text, never less than what an XML parser builds:
// comments, CDATA sections, declarations and processing instructions are skipped whole, so
// text inside them cannot close elements; stray '<' in text only counts as deeper.
std::size_t xml_nesting(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  std::size_t at = 0;
  const auto skip_past = [&](std::string_view end) {
    const std::size_t found = text.find(end, at);
    at = found == std::string_view::npos ? text.size() : found + end.size();
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      skip_past("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skip_past("]]>");
    } else if (rest.starts_with("<?")) {
      skip_past("?>");
    } else if (rest.starts_with("<!")) {
      skip_past(">");
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      skip_past(">");
    } else {
      const std::size_t close = text.find('>', at);
      const bool empty_element = close != std::string_view::npos && text[close - 1] == '/';
      if (!empty_element) deepest = std::max(deepest, ++depth);
      at = close == std::string_view::npos ? text.size() : close + 1;
    }
  }
  return deepest;
}

bool within_bounds(base::ByteView archive) {
  if (base::as_chars(archive).starts_with(kBinaryMagic)) {
    return BinaryListShape(archive).within_bounds();
  }
  // XML admits no NUL character anywhere, not even in a CDATA section, where libplist would
  // keep it. The root <plist> element wraps the list itself.
  const std::string_view text = base::as_chars(archive);
  return text.find('\0') == std::string_view::npos && xml_nesting(text) <= kMaxNesting + 1;
}

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The text of a string node. libplist's copying getter asserts that the text holds no NUL, and
// a list can hold one; the text is read in place with its length and such a text refused.
std::optional<std::string> string_value(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  std::uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value, static_cast<std::size_t>(length));
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> web_archive_source_url(base::ByteView archive) {
  if (archive.empty() || archive.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  if (!within_bounds(archive)) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_memory(reinterpret_cast<const char*>(archive.data()),
                    static_cast<std::uint32_t>(archive.size()), &parsed);
  const PlistPtr root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

  // Both parsers give dictionaries whose children alternate key and value, which is what
  // plist_dict_get_item relies on.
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
