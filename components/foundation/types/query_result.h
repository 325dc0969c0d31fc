#pragma once

// QueryResult: one page of a list read from a larger set, with the number of rows of the whole
// set the page was cut from. The count and the page are read by separate statements, so under
// concurrent writes `total` may disagree with the rows around the page; a page may also hold
// fewer items than were asked for when rows that could not be loaded are left out.
//
// A plain value; copies are deep. Thread-compatible.

#include <cstdint>
#include <vector>

namespace vantorel::foundation::types {

template <class T>
struct QueryResult {
  std::vector<T> items;    // the page, in page order
  std::int64_t total = 0;  // every row of the set at the moment it was counted

  friend bool operator==(const QueryResult&, const QueryResult&) = default;
};

}  // namespace vantorel::foundation::types
