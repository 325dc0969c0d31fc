#pragma once

// What the stored records of docs and templates share in JSON: the two layouts they are written
// in (pretty-printed files, compact database columns), builders for the values they hold, and
// the readers the base building blocks lack (signed integers, maps keyed by text, and unions
// whose variant is named by a "type" member inside the object). Stateless; thread-safe.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "components/base/json/deserialize.h"
#include "components/base/json/value.h"

namespace vantorel::kit::file::stored_json {

namespace bj = base::json;

// Every member and element on its own line, two blanks per level, ": " between key and value,
// `[]` and `{}` for empty containers, no newline at the end.
std::string pretty(const bj::Value& value);
// Without any blank.
std::string compact(const bj::Value& value);

bj::Value text(const std::string& s);
bj::Value number(std::uint64_t n);
bj::Value optional_string(const std::optional<std::string>& text);
bj::Value optional_unsigned(const std::optional<std::uint64_t>& number);
bj::Value optional_signed(const std::optional<std::int64_t>& number);
bj::Value string_list(const std::vector<std::string>& texts);
bj::Value string_map(const std::map<std::string, std::string>& map);
bj::Value counter_map(const std::map<std::string, std::uint64_t>& map);

// An array of the JSON values of `items`, each written by the to_json_value of its own type.
template <class T>
bj::Value array_of(const std::vector<T>& items) {
  bj::Value::Array out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(to_json_value(item));
  return bj::Value::array(std::move(out));
}

// The members docs and templates share at the end of their records, in this order:
// current_snapshot_id, snapshots, created_at, updated_at, revision, version_vector and
// local_device_id.
template <class Versioned>
bj::Value versioned_record(bj::Value::Object leading, const Versioned& r) {
  leading.push_back({"current_snapshot_id", optional_string(r.current_snapshot_id)});
  leading.push_back({"snapshots", array_of(r.snapshots)});
  leading.push_back({"created_at", number(r.created_at)});
  leading.push_back({"updated_at", number(r.updated_at)});
  leading.push_back({"revision", number(r.revision)});
  leading.push_back({"version_vector", counter_map(r.version_vector)});
  leading.push_back({"local_device_id", text(r.local_device_id)});
  return bj::Value::object(std::move(leading));
}

// A signed 64-bit integer.
inline constexpr auto read_i64 = [](auto& d) -> bj::Result<std::int64_t> {
  auto v = d.read_buffered();
  if (!v) return std::unexpected(std::move(v.error()));
  if (v->kind() == bj::Value::Kind::kSigned) return v->as_signed();
  if (v->kind() == bj::Value::Kind::kUnsigned) {
    if (v->as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(
          bj::invalid_value(bj::Unexpected::of_unsigned(v->as_unsigned()), "i64"));
    }
    return static_cast<std::int64_t>(v->as_unsigned());
  }
  return std::unexpected(bj::invalid_type(v->unexpected(), "i64"));
};

// An object read into a map from its member names to values read by `read`; a name given twice
// keeps its last value.
template <class F>
class MapVisitor {
 public:
  explicit MapVisitor(F read) : read_(std::move(read)) {}
  std::string_view expecting() const { return "a map"; }

  template <class M>
  auto visit_map(M& map) const
      -> bj::Result<std::map<std::string, bj::ReadResult<const F, bj::TextReader>>> {
    std::map<std::string, bj::ReadResult<const F, bj::TextReader>> out;
    for (;;) {
      auto key = map.next_key();
      if (!key) return std::unexpected(std::move(key.error()));
      if (!*key) return out;
      std::string name(**key);
      auto value = map.next_value(read_);
      if (!value) return std::unexpected(std::move(value.error()));
      out.insert_or_assign(std::move(name), std::move(*value));
    }
  }

  template <class S>
  auto visit_seq(S&) const
      -> bj::Result<std::map<std::string, bj::ReadResult<const F, bj::TextReader>>> {
    return std::unexpected(
        bj::invalid_type(bj::Unexpected::of(bj::Unexpected::Kind::kSequence), expecting()));
  }

 private:
  F read_;
};

template <class F>
auto map_of(F read) {
  return [visitor = MapVisitor<F>(std::move(read))](auto& d) { return d.read_struct(visitor); };
}

// A union written as an object whose "type" member names the variant among `tags` (anywhere in
// the object) beside the variant's own members, or as an array whose first element is the tag.
// `body(index, reader)` reads the variant from a BufferedReader over the object (where "type" is
// just an unknown member) or over the array's remaining elements.
template <class D, class Body>
auto read_tagged(D& d, std::string_view union_name, std::span<const std::string_view> tags,
                 const Body& body)
    -> std::invoke_result_t<const Body&, std::size_t, bj::BufferedReader&> {
  auto fail = [&](bj::Error e) { return std::unexpected(d.fix(std::move(e))); };
  auto buffered = d.read_buffered();
  if (!buffered) return std::unexpected(std::move(buffered.error()));
  const std::string expecting = fmt::format("internally tagged enum {}", union_name);
  auto variant_of = [&](const bj::Value& tag) -> bj::Result<std::size_t> {
    if (tag.kind() != bj::Value::Kind::kString) {
      return std::unexpected(bj::invalid_type(tag.unexpected(), "variant identifier"));
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (tags[i] == tag.as_string()) return i;
    }
    return std::unexpected(bj::unknown_variant(tag.as_string(), tags));
  };
  if (buffered->kind() == bj::Value::Kind::kObject) {
    std::optional<std::size_t> index;
    for (const auto& member : buffered->as_object()) {
      if (member.key != "type") continue;
      if (index) return fail(bj::duplicate_field("type"));
      auto found = variant_of(member.value);
      if (!found) return fail(std::move(found.error()));
      index = *found;
    }
    if (!index) return fail(bj::missing_field("type"));
    bj::BufferedReader reader(*buffered);
    auto value = body(*index, reader);
    if (!value) return fail(std::move(value.error()));
    return value;
  }
  if (buffered->kind() == bj::Value::Kind::kArray) {
    auto& elements = buffered->as_array();
    if (elements.empty()) return fail(bj::invalid_length(0, expecting));
    auto found = variant_of(elements.front());
    if (!found) return fail(std::move(found.error()));
    const bj::Value rest =
        bj::Value::array(bj::Value::Array(std::next(elements.begin()), elements.end()));
    bj::BufferedReader reader(rest);
    auto value = body(*found, reader);
    if (!value) return fail(std::move(value.error()));
    return value;
  }
  return fail(bj::invalid_type(buffered->unexpected(), expecting));
}

}  // namespace vantorel::kit::file::stored_json
