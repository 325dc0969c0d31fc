#pragma once

// Test-only: the search service's typed extra fields, a history item to index, and a freshly
// created index with its analyzers registered. Used by the index tests and benchmarks.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/text/search_core/index_manager/helpers.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/indexable.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::testing {

using Defs = std::vector<std::pair<std::string, field_def::FieldDef>>;

// The typed extra fields the search service declares, in its order.
inline Defs service_defs() {
  const field_def::Keyword keyword{.stored = true, .indexed = true};
  return {
      {"source_app", keyword},
      {"source_site", keyword},
      {"source_device", keyword},
      {"source_sender", keyword},
      {"preview_type", keyword},
      {"kind", keyword},
      {"folder_id", field_def::Keyword{.lowercase = true, .stored = true, .indexed = true}},
      {"pinned_at", field_def::I64{true, true, true, true}},
  };
}

inline schema::ClipboardSchema service_schema() {
  return schema::ClipboardSchema{}.with_typed_defs(service_defs());
}

// The values of a history item to index (a plain aggregate, so tests can name them).
struct TestItem {
  std::string id;
  std::string body;
  std::int64_t created = 0;
  std::optional<std::int64_t> pinned_at;
  std::optional<std::string> alias_text;
  std::optional<std::string> file_name;
  std::optional<std::string> title_text;
  std::vector<std::pair<std::string, std::string>> keywords;  // extra keyword values by name
};

// A TestItem as the writer sees an item: favourite exactly when pinned.
struct Indexed final : indexable::Indexable {
  explicit Indexed(TestItem values) : v(std::move(values)) {}
  TestItem v;

  std::string doc_id() const override { return v.id; }
  std::string text() const override { return v.body; }
  std::int64_t created_at() const override { return v.created; }
  bool is_favorite() const override { return v.pinned_at.has_value(); }
  std::optional<std::string> alias() const override { return v.alias_text; }
  std::optional<std::string> filename() const override { return v.file_name; }
  std::optional<std::string> title() const override { return v.title_text; }
  void extras(extra_writer::ExtraWriter& writer) const override {
    for (const auto& [name, value] : v.keywords) writer.write_keyword(name, value);
    if (v.pinned_at) writer.write_i64("pinned_at", *v.pinned_at);
  }
};

struct OpenedIndex {
  index_manager::Index index;
  schema::ClipboardFields fields;
};

// Creates an index under `schema` in `dir` and registers its analyzers.
inline OpenedIndex create_index(const std::filesystem::path& dir,
                                const schema::ClipboardSchema& schema = service_schema()) {
  auto [engine, fields] = schema.build_schema();
  auto index = index_manager::Index::create_in_dir(dir, std::move(engine), schema.version());
  if (!index) throw std::runtime_error(index.error().to_string());
  schema.register_tokenizers(index->tokenizers());
  return {std::move(*index), std::move(fields)};
}

}  // namespace vantorel::text::search_core::testing
