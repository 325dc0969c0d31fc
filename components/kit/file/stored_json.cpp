#include "components/kit/file/stored_json.h"

#include "components/base/json/writer.h"

namespace vantorel::kit::file::stored_json {
namespace {

// `indent` < 0 writes compactly; otherwise it is the nesting level of `value`.
void write(std::string& out, const bj::Value& value, int indent) {
  const bool pretty = indent >= 0;
  auto newline = [&](int level) {
    if (!pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  };
  const int inner = pretty ? indent + 1 : -1;
  switch (value.kind()) {
    case bj::Value::Kind::kNull:
      out += "null";
      return;
    case bj::Value::Kind::kBool:
      out += value.as_bool() ? "true" : "false";
      return;
    case bj::Value::Kind::kUnsigned:
      bj::write_unsigned(out, value.as_unsigned());
      return;
    case bj::Value::Kind::kSigned:
      bj::write_signed(out, value.as_signed());
      return;
    case bj::Value::Kind::kFloat:
      out += bj::format_float(value.as_float());
      return;
    case bj::Value::Kind::kString:
      bj::write_string(out, value.as_string());
      return;
    case bj::Value::Kind::kArray: {
      const auto& elements = value.as_array();
      out += '[';
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i != 0) out += ',';
        newline(inner);
        write(out, elements[i], inner);
      }
      if (!elements.empty()) newline(indent);
      out += ']';
      return;
    }
    case bj::Value::Kind::kObject: {
      const auto& members = value.as_object();
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i != 0) out += ',';
        newline(inner);
        bj::write_string(out, members[i].key);
        out += pretty ? ": " : ":";
        write(out, members[i].value, inner);
      }
      if (!members.empty()) newline(indent);
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string pretty(const bj::Value& value) {
  std::string out;
  out.reserve(128);
  write(out, value, 0);
  return out;
}

std::string compact(const bj::Value& value) {
  std::string out;
  out.reserve(128);
  write(out, value, -1);
  return out;
}

bj::Value text(const std::string& s) { return bj::Value::string(s); }

bj::Value number(std::uint64_t n) { return bj::Value::unsigned_integer(n); }

bj::Value optional_string(const std::optional<std::string>& text) {
  return text ? bj::Value::string(*text) : bj::Value();
}

bj::Value optional_unsigned(const std::optional<std::uint64_t>& number) {
  return number ? bj::Value::unsigned_integer(*number) : bj::Value();
}

bj::Value optional_signed(const std::optional<std::int64_t>& number) {
  return number ? bj::Value::signed_integer(*number) : bj::Value();
}

bj::Value string_list(const std::vector<std::string>& texts) {
  bj::Value::Array out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.push_back(bj::Value::string(text));
  return bj::Value::array(std::move(out));
}

bj::Value string_map(const std::map<std::string, std::string>& map) {
  bj::Value::Object out;
  out.reserve(map.size());
  for (const auto& [key, value] : map) out.push_back({key, bj::Value::string(value)});
  return bj::Value::object(std::move(out));
}

bj::Value counter_map(const std::map<std::string, std::uint64_t>& map) {
  bj::Value::Object out;
  out.reserve(map.size());
  for (const auto& [key, value] : map) out.push_back({key, bj::Value::unsigned_integer(value)});
  return bj::Value::object(std::move(out));
}

}  // namespace vantorel::kit::file::stored_json
