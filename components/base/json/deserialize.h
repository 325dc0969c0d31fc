#pragma once

// JSON forms: descriptors that are written once and drive both reading and writing. Reading runs
// over all three inputs (TextReader, DocumentReader, BufferedReader); writing appends compact
// JSON (components/base/json/writer.h). A form is a callable `(auto& reader) -> Result<T>` that
// reads a T and, when the form can also write, has `write(std::string& out, const T&)`. The
// helpers below compose forms for strings, integers, options, lists, records (an object with
// named members, or an array of the member values in declared order) and unions without a tag
// of their own (read only); `codec` joins a reader and a writer written by hand.
//
// Records follow one set of rules: members in any order; unknown members skipped whatever their
// value; a repeated known member fails with "duplicate field `x`" before its value is read; after
// the object the first missing required member, in declared order, fails with "missing field
// `x`"; an array too short fails with "invalid length N, expected struct T with K elements".
// A record is written as an object with its members in declared order.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "components/base/error/try.h"
#include "components/base/json/error.h"
#include "components/base/json/text_reader.h"
#include "components/base/json/tree_readers.h"
#include "components/base/json/value.h"
#include "components/base/json/writer.h"

namespace vantorel::base::json {

// A JSON string.
struct StringForm {
  template <class D>
  Result<std::string> operator()(D& d) const {
    return d.read_string("a string");
  }
  void write(std::string& out, std::string_view v) const { write_string(out, v); }
};
inline constexpr StringForm read_string;

// true or false.
struct BoolForm {
  template <class D>
  Result<bool> operator()(D& d) const {
    auto v = d.read_buffered();
    if (!v) return std::unexpected(std::move(v.error()));
    if (v->kind() != Value::Kind::kBool) {
      return std::unexpected(invalid_type(v->unexpected(), "a boolean"));
    }
    return v->as_bool();
  }
  void write(std::string& out, bool v) const { write_bool(out, v); }
};
inline constexpr BoolForm read_bool;

// A non-negative integer that fits U; `name` is how errors name the type ("u64").
template <class U>
struct UnsignedForm {
  std::string_view name;
  template <class D>
  Result<U> operator()(D& d) const {
    auto v = d.read_unsigned(std::numeric_limits<U>::max(), name);
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<U>(*v);
  }
  void write(std::string& out, U v) const { write_unsigned(out, v); }
};
inline constexpr UnsignedForm<std::uint64_t> read_u64{"u64"};
inline constexpr UnsignedForm<std::uint32_t> read_u32{"u32"};
inline constexpr UnsignedForm<std::uint8_t> read_u8{"u8"};

// null as nullopt, anything else through `form`; nullopt is written as null.
template <class F>
struct OptionalForm {
  F form;
  template <class D>
  auto operator()(D& d) const {
    return d.read_option(form);
  }
  template <class T>
  void write(std::string& out, const std::optional<T>& v) const {
    if (v) {
      form.write(out, *v);
    } else {
      write_null(out);
    }
  }
};

template <class F>
OptionalForm<F> optional(F form) {
  return {std::move(form)};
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
  const F& element() const { return read_; }

 private:
  F read_;
};

template <class F>
struct VecForm {
  VecVisitor<F> visitor;
  template <class D>
  auto operator()(D& d) const {
    return d.read_seq(visitor);
  }
  template <class T>
  void write(std::string& out, const std::vector<T>& items) const {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out += ',';
      visitor.element().write(out, items[i]);
    }
    out += ']';
  }
};

template <class F>
VecForm<F> vec(F form) {
  return {VecVisitor<F>(std::move(form))};
}

// A reader and a writer written by hand, used as one form (unions with several accepted forms).
template <class Read, class Write>
struct Codec {
  Read read;
  Write writer;
  template <class D>
  auto operator()(D& d) const {
    return read(d);
  }
  template <class T>
  void write(std::string& out, const T& v) const {
    writer(out, v);
  }
};

template <class Read, class Write>
Codec<Read, Write> codec(Read read, Write write) {
  return {std::move(read), std::move(write)};
}

// A form held elsewhere (a record built once in a function-local static), used by reference.
template <class F>
struct FormRef {
  const F* form;
  template <class D>
  auto operator()(D& d) const {
    return (*form)(d);
  }
  template <class T>
  void write(std::string& out, const T& v) const {
    form->write(out, v);
  }
};

template <class F>
FormRef<F> ref(const F& form) {
  return {&form};
}

// How a record member may be left out.
enum class Presence : std::uint8_t {
  kRequired,  // missing in an object or an array fails
  kOptional,  // missing in an object is absent; an array must still hold it (maybe null); an
              // absent value is written as null
  kOptionalTrailing,  // may also be left out at the end of an array; an absent value is left
                      // out of the output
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

namespace detail {

// The members of a record form, held without std::tuple: every record type instantiates its own
// holder, and a plain aggregate costs the compiler far less than a tuple's constructor set.
template <std::size_t I, class F>
struct FieldSlot {
  F field;
};

template <class Indices, class... Fields>
struct FieldPack;

template <std::size_t... I, class... Fields>
struct FieldPack<std::index_sequence<I...>, Fields...> : FieldSlot<I, Fields>... {
  template <class G>
  void for_each(G& g) const {
    (g(I, static_cast<const FieldSlot<I, Fields>&>(*this).field), ...);
  }
};

}  // namespace detail

// The visitor of a record type T with the given members, read into a default-constructed T.
template <class T, class... Fields>
class RecordVisitor {
 public:
  // `kind` is "struct" or "struct variant"; `name` the record's name ("ClipSite",
  // "ClipApp::MacOS").
  RecordVisitor(std::string_view kind, std::string_view name, Fields... fields)
      : expecting_(record_expecting(kind, name)),
        expecting_length_(record_expecting_length(kind, name, sizeof...(Fields))),
        fields_{{std::move(fields)}...} {}

  std::string_view expecting() const { return expecting_; }

  // Reads the record from any of the three inputs.
  template <class D>
  Result<T> operator()(D& d) const {
    return d.read_struct(*this);
  }

  // Writes the record as an object, members in declared order.
  void write(std::string& out, const T& value) const {
    out += '{';
    bool first = true;
    for_each([&](std::size_t, const auto& f) {
      const auto& member = value.*(f.member);
      if constexpr (requires { member.has_value(); }) {
        if (f.presence == Presence::kOptionalTrailing && !member.has_value()) return;
      }
      if (!first) out += ',';
      first = false;
      write_string(out, f.name);
      out += ':';
      f.read.write(out, member);
    });
    out += '}';
  }

  // Calls g(index, field) for every member in declared order.
  template <class G>
  void for_each_field(G&& g) const {
    for_each(g);
  }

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
    fields_.for_each(g);
  }

  std::string expecting_;
  std::string expecting_length_;
  detail::FieldPack<std::index_sequence_for<Fields...>, Fields...> fields_;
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
