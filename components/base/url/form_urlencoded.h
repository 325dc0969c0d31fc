#pragma once

// application/x-www-form-urlencoded: the "a=1&b=x+y" form of query strings and HTML form bodies,
// read and written the way browsers' URLSearchParams does.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::base {

using FormPair = std::pair<std::string, std::string>;

// Splits on "&", skips empty pieces, splits each at its first "=", turns "+" into space and
// percent-decodes; bytes that do not decode to valid UTF-8 become U+FFFD. Never fails.
std::vector<FormPair> parse_form_urlencoded(std::string_view input);

// Writes the pairs as "name=value" joined by "&", escaping everything but ASCII letters, digits
// and "*-._", with space written as "+".
std::string serialize_form_urlencoded(const std::vector<FormPair>& pairs);

// An ordered list of name-value pairs (UTF-8) with the lookups and edits of URLSearchParams.
// Plain value type: safe to read from several threads, but edits need outside synchronisation.
class SearchParams {
 public:
  SearchParams() = default;
  explicit SearchParams(std::vector<FormPair> pairs) : pairs_(std::move(pairs)) {}

  // Reads a query string; one leading "?" is skipped ("?a=1" and "a=1" give the same list).
  static SearchParams parse(std::string_view query);

  const std::vector<FormPair>& pairs() const { return pairs_; }
  std::size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }
  auto begin() const { return pairs_.begin(); }
  auto end() const { return pairs_.end(); }

  // Adds a pair at the end, even when the name is already present.
  void append(std::string name, std::string value);
  // Removes every pair with this name (and, in the second form, this value).
  void remove(std::string_view name);
  void remove(std::string_view name, std::string_view value);
  // The value of the first pair with this name; the view lives as long as the list is unchanged.
  std::optional<std::string_view> get(std::string_view name) const;
  // The values of every pair with this name, in order.
  std::vector<std::string_view> get_all(std::string_view name) const;
  bool has(std::string_view name) const;
  bool has(std::string_view name, std::string_view value) const;
  // Replaces the first pair with this name (keeping its place) and removes the others; appends
  // when there is none.
  void set(std::string name, std::string value);
  // Stable sort by name, comparing UTF-16 code units as browsers do.
  void sort();

  // The serialised form, without a leading "?".
  std::string to_string() const { return serialize_form_urlencoded(pairs_); }

  friend bool operator==(const SearchParams&, const SearchParams&) = default;

 private:
  std::vector<FormPair> pairs_;
};

}  // namespace vantorel::base
