#pragma once

// The one shape of an error's kinds: an enum class declared in the order its texts are fixed in,
// and a constant table with one row per kind, in the same order, that holds the kind's name and
// whatever else the error needs to know about it (its code, whether it reports a cause, how it
// shows what it carries). The table checks itself when it is compiled: a missing, extra or
// misplaced row stops the build, so a new kind cannot be added without its row.
//
//   enum class Kind { NotFound, Io };
//   inline constexpr base::error::KindTable<Kind, Kind::Io> kKinds{{
//       {Kind::NotFound, "NotFound"},
//       {Kind::Io, "Io"},
//   }};
//   kKinds.name(Kind::Io)  // "Io"
//
// A row type of one's own works too: any aggregate with `kind` and `name` members. Constants
// only; thread-safe.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace vantorel::base::error {

// The row of a table that needs nothing but the name.
template <class Kind>
struct KindName {
  Kind kind;
  std::string_view name;
};

template <class Row, class Kind>
concept KindRow = requires(const Row& row) {
  { row.kind } -> std::convertible_to<Kind>;
  { row.name } -> std::convertible_to<std::string_view>;
};

// The rows of the kinds of `Kind`, whose last enumerator is `Last` (the enumerators count up
// from 0 without gaps, as an enum class without initialisers does).
template <class Kind, Kind Last, KindRow<Kind> Row = KindName<Kind>>
requires std::is_enum_v<Kind>
class KindTable {
 public:
  static constexpr std::size_t kCount = static_cast<std::size_t>(Last) + 1;

  // Only a constant table can be made, so the checks below run at compile time: a throw during
  // constant evaluation is a compile error.
  template <std::size_t N>
  consteval KindTable(const Row (&rows)[N]) {  // NOLINT: implicit on purpose, for `{{...}}`
    static_assert(N == kCount, "a kind table needs one row per kind, no more, no fewer");
    for (std::size_t i = 0; i < N; ++i) {
      if (static_cast<std::size_t>(rows[i].kind) != i) {
        throw "the rows of a kind table must follow the kinds' declaration order";
      }
      if (rows[i].name.empty()) throw "every kind needs a name";
      rows_[i] = rows[i];
    }
  }

  constexpr const Row& operator[](Kind kind) const { return rows_[static_cast<std::size_t>(kind)]; }
  constexpr std::string_view name(Kind kind) const { return (*this)[kind].name; }
  constexpr std::size_t size() const { return kCount; }
  constexpr auto begin() const { return rows_.begin(); }
  constexpr auto end() const { return rows_.end(); }

 private:
  std::array<Row, kCount> rows_{};
};

}  // namespace vantorel::base::error
