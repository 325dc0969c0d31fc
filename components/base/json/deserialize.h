#pragma once

// Building blocks for typed JSON readers that are written once and run over all three inputs
// (TextReader, DocumentReader, BufferedReader). A reader is a callable `(auto& reader) ->
// Result<T>`; the helpers below compose readers for strings, integers, options, lists, records
// (an object with named members, or an array of the member values in declared order) and unions
// without a tag of their own.
//
// Records follow one set of rules: members in any order; unknown members skipped whatever their
// value; a repeated known member fails with "duplicate field `x`" before its value is read; after
// the object the first missing required member, in declared order, fails with "missing field
// `x`"; an array too short fails with "invalid length N, expected struct T with K elements".

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "components/base/error/try.h"
#include "components/base/json/error.h"
#include "components/base/json/text_reader.h"
#include "components/base/json/tree_readers.h"
#include "components/base/json/value.h"

namespace vantorel::base::json {

// Reads a JSON string.
inline constexpr auto read_string = [](auto& d) { return d.read_string("a string"); };
// Reads true or false.
inline constexpr auto read_bool = [](auto& d) -> Result<bool> {
  auto v = d.read_buffered();
  if (!v) return std::unexpected(std::move(v.error()));
  if (v->kind() != Value::Kind::kBool)
    return std::unexpected(invalid_type(v->unexpected(), "a boolean"));
  return v->as_bool();
};
inline constexpr auto read_u64 = [](auto& d) {
  return d.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64");
};
inline constexpr auto read_u32 = [](auto& d) -> Result<std::uint32_t> {
  auto v = VANTOREL_TRY(d.read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32"));
  return static_cast<std::uint32_t>(v);
};
inline constexpr auto read_u8 = [](auto& d) -> Result<std::uint8_t> {
  auto v = VANTOREL_TRY(d.read_unsigned(std::numeric_limits<std::uint8_t>::max(), "u8"));
  return static_cast<std::uint8_t>(v);
};

// null as nullopt, anything else through `read`.
template <class F>
auto optional(F read) {
  return [read](auto& d) { return d.read_option(read); };
}

// A JSON array whose every element is read by `read` ("a sequence").
template <class F>
class VecVisitor {
 public:
  explicit VecVisitor(F read) : read_(std::move(read)) {}
  std::string_view expecting() const { return "a sequence"; }
  template <class S>
  auto visit_seq(S& seq) const -> Result<std::vector<ReadResult<const F, TextReader>>> {
    std::vector<ReadResult<const F, TextReader>> out;
    for (;;) {
      auto item = VANTOREL_TRY(seq.next_element(read_));
      if (!item) return out;
      out.push_back(std::move(*item));
    }
  }

 private:
  F read_;
};

template <class F>
auto vec(F read) {
  return [visitor = VecVisitor<F>(std::move(read))](auto& d) { return d.read_seq(visitor); };
}

// How a record member may be left out.
enum class Presence : std::uint8_t {
  kRequired,          // missing in an object or an array fails
  kOptional,          // missing in an object is absent; an array must still hold it (maybe null)
  kOptionalTrailing,  // may also be left out at the end of an array
};

template <class T, class M, class F>
struct FieldSpec {
  std::string_view name;
  M T::*member;
  F read;
  Presence presence;
};

template <class T, class M, class F>
constexpr FieldSpec<T, M, F> field(std::string_view name, M T::*member, F read,
                                   Presence presence = Presence::kRequired) {
  return {name, member, std::move(read), presence};
}

// The visitor of a record type T with the given members, read into a default-constructed T.
template <class T, class... Fields>
class RecordVisitor {
 public:
  // `kind` is "struct" or "struct variant"; `name` the record's name ("ClipSite",
  // "ClipApp::MacOS").
  RecordVisitor(std::string_view kind, std::string_view name, Fields... fields)
      : expecting_(fmt::format("{} {}", kind, name)),
        expecting_length_(fmt::format("{} {} with {} element{}", kind, name, sizeof...(Fields),
                                      sizeof...(Fields) == 1 ? "" : "s")),
        fields_(std::move(fields)...) {}

  std::string_view expecting() const { return expecting_; }

  template <class M>
  Result<T> visit_map(M& map) const {
    T out{};
    std::array<bool, sizeof...(Fields)> seen{};
    for (;;) {
      auto key = VANTOREL_TRY(map.next_key());
      if (!key) break;
      const std::string_view name = *key;
      std::optional<Error> failure;
      bool matched = false;
      for_each([&](std::size_t i, const auto& f) {
        if (matched || name != f.name) return;
        matched = true;
        if (seen[i]) {
          failure = duplicate_field(f.name);
          return;
        }
        seen[i] = true;
        auto v = map.next_value(f.read);
        if (!v) {
          failure = std::move(v.error());
          return;
        }
        out.*(f.member) = std::move(*v);
      });
      if (failure) return std::unexpected(std::move(*failure));
      if (!matched) {
        VANTOREL_TRY(map.skip_value());
      }
    }
    std::optional<Error> missing;
    for_each([&](std::size_t i, const auto& f) {
      if (!missing && !seen[i] && f.presence == Presence::kRequired)
        missing = missing_field(f.name);
    });
    if (missing) return std::unexpected(std::move(*missing));
    return out;
  }

  template <class S>
  Result<T> visit_seq(S& seq) const {
    T out{};
    std::optional<Error> failure;
    for_each([&](std::size_t i, const auto& f) {
      if (failure) return;
      auto v = seq.next_element(f.read);
      if (!v) {
        failure = std::move(v.error());
        return;
      }
      if (!*v) {
        if (f.presence != Presence::kOptionalTrailing)
          failure = invalid_length(i, expecting_length_);
        return;
      }
      out.*(f.member) = std::move(**v);
    });
    if (failure) return std::unexpected(std::move(*failure));
    return out;
  }

 private:
  template <class G>
  void for_each(G&& g) const {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (g(I, std::get<I>(fields_)), ...); }
    (std::index_sequence_for<Fields...>{});
  }

  std::string expecting_;
  std::string expecting_length_;
  std::tuple<Fields...> fields_;
};

template <class T, class... Fields>
RecordVisitor<T, Fields...> record(std::string_view name, Fields... fields) {
  return RecordVisitor<T, Fields...>("struct", name, std::move(fields)...);
}

template <class T, class... Fields>
RecordVisitor<T, Fields...> struct_variant(std::string_view name, Fields... fields) {
  return RecordVisitor<T, Fields...>("struct variant", name, std::move(fields)...);
}

// Reads a union without a tag of its own: the value is buffered once, then read by each form in
// turn; the first form that reads it wins. When none does, the error is only "data did not match
// any variant of untagged enum <name>".
template <class D, class... Forms>
auto read_untagged(D& d, std::string_view name, const Forms&... forms)
    -> Result<ReadResult<const std::tuple_element_t<0, std::tuple<Forms...>>, BufferedReader>> {
  using R = ReadResult<const std::tuple_element_t<0, std::tuple<Forms...>>, BufferedReader>;
  auto attempt = [&](BufferedReader& b) -> std::optional<R> {
    std::optional<R> found;
    (
        [&] {
          if (found) return;
          auto r = forms(b);
          if (r) found = std::move(*r);
        }(),
        ...);
    return found;
  };
  std::optional<R> found;
  if constexpr (D::kInput == InputKind::kBuffered) {
    BufferedReader b(d.value());
    found = attempt(b);
  } else {
    auto buffered = VANTOREL_TRY(d.read_buffered());
    BufferedReader b(buffered);
    found = attempt(b);
  }
  if (!found) return std::unexpected(untagged_mismatch(name));
  return std::move(*found);
}

// Reads one whole JSON text with `read`; only white space may follow the value.
template <class F>
auto from_text(std::string_view text, F&& read) -> std::invoke_result_t<F&, TextReader&> {
  TextReader reader(text);
  auto value = read(reader);
  if (!value) return value;
  VANTOREL_TRY(reader.end());
  return value;
}

template <class F>
auto from_document(const nlohmann::json& document, F&& read)
    -> std::invoke_result_t<F&, DocumentReader&> {
  DocumentReader reader(document);
  return read(reader);
}

template <class F>
auto from_buffered(const Value& value, F&& read) -> std::invoke_result_t<F&, BufferedReader&> {
  BufferedReader reader(value);
  return read(reader);
}

}  // namespace vantorel::base::json
