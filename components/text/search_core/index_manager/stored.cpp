#include "components/text/search_core/index_manager/stored.h"

#include "components/text/search_core/index_manager/terms.h"

namespace vantorel::text::search_core::index_manager {
namespace {

void append_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

std::optional<std::uint64_t> read_varint(std::string_view& in) {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    v |= std::uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return v;
  }
  return std::nullopt;
}

}  // namespace

void append_stored(std::string& data, schema::Field field, const FieldValue& value) {
  append_varint(data, field.id);
  if (const auto* text = std::get_if<std::string>(&value)) {
    data += '\0';
    append_varint(data, text->size());
    data += *text;
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    data += '\1';
    data += encode_i64_value(*number);
  } else {
    data += '\2';
    data += std::get<bool>(value) ? '\1' : '\0';
  }
}

std::optional<Document> parse_stored(std::string_view data) {
  Document document;
  while (!data.empty()) {
    const auto id = read_varint(data);
    if (!id || *id > UINT32_MAX || data.empty()) return std::nullopt;
    const schema::Field field{static_cast<std::uint32_t>(*id)};
    const char type = data.front();
    data.remove_prefix(1);
    if (type == '\0') {
      const auto length = read_varint(data);
      if (!length || *length > data.size()) return std::nullopt;
      document.add_text(field, std::string(data.substr(0, *length)));
      data.remove_prefix(*length);
    } else if (type == '\1') {
      if (data.size() < 8) return std::nullopt;
      document.add_i64(field, *decode_i64_value(data.substr(0, 8)));
      data.remove_prefix(8);
    } else if (type == '\2') {
      if (data.empty()) return std::nullopt;
      document.add_bool(field, data.front() != '\0');
      data.remove_prefix(1);
    } else {
      return std::nullopt;
    }
  }
  return document;
}

}  // namespace vantorel::text::search_core::index_manager
