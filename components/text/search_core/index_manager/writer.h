#pragma once

// SearchWriter: the one writer of a clip index. It turns an item into a document (the built-in
// fields, the pinyin and romaji of its text and title, its extra values), analyses it with the
// index's analyzers into prefixed terms with positions, stored data and value slots, and hands it
// to Xapian. Deletions by item id and additions apply in the order they were made; nothing is
// visible or durable before commit, and a writer dropped without committing leaves the index as
// of its last commit (the pending changes are a Xapian transaction until then). Xapian holds the
// directory's write lock while the writer exists, so a second writer, from this or another
// process, is refused. Used by one task at a time.

#include <cstddef>
#include <expected>
#include <memory>
#include <string_view>

#include "components/text/search_core/error/search_error.h"
#include "components/text/search_core/extra_writer.h"
#include "components/text/search_core/index_manager/document.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/indexable.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::index_manager::writer {

// The budget bounds of one indexing thread.
inline constexpr std::size_t kMinBudgetPerThread = 15'000'000;
inline constexpr std::size_t kMaxBudgetPerThread = 4'294'967'295 - 1'000'000;

class SearchWriter {
 public:
  // Opens the index's writer with a memory budget; refuses a budget below the minimum of one
  // indexing thread or above the maximum, an index whose analyzers are not registered, and an
  // index another writer holds.
  static std::expected<SearchWriter, SearchError> with_buffer_size(const Index& index,
                                                                   schema::ClipboardFields fields,
                                                                   std::size_t memory_budget);

  SearchWriter(SearchWriter&&) noexcept;
  SearchWriter& operator=(SearchWriter&&) noexcept;
  ~SearchWriter();

  std::expected<void, SearchError> add_doc(const indexable::Indexable& item);
  // Adds a document made by hand (the extra fields of the index, tests).
  std::expected<void, SearchError> add_document(const Document& document);
  // Queues the deletion of every document whose "doc_id" is exactly `id`.
  void delete_clip(std::string_view id);
  // Queues the deletion of every document of the index, also those added since the last commit.
  std::expected<void, SearchError> delete_all_documents();
  std::expected<void, SearchError> commit();

  extra_writer::ExtraWriter make_extra_writer() const;
  const schema::ClipboardFields& fields() const;

 private:
  struct State;
  explicit SearchWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Builds the document of `item` as add_doc hands it to the engine.
Document document_of(const indexable::Indexable& item, const schema::ClipboardFields& fields);

}  // namespace vantorel::text::search_core::index_manager::writer
