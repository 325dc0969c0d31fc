#pragma once

// Test-only: clips to index, a doc bundle on disk, and reading back what the index stored for an
// id. Used by the search service and clip search service tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/clip/clip.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/query/search_service.h"
#include "components/text/search_core/index_manager/document.h"

namespace vantorel::kit::query::testing {

inline clip::Clip text_clip(std::string_view text) {
  return clip::Clip{{}, clip::ClipContent::from_plain_text(text)};
}

// A clip of one data entry of a type no preview is made for.
inline clip::Clip opaque_clip(std::string_view bytes) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{clip::ClipEntry{
      clip::ClipData{clip::ClipDescriptor("com.example.opaque-binary"),
                     clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(bytes))}}}}};
  return clip;
}

// A clip of one image file whose path has no file name: its document cannot be built.
inline clip::Clip nameless_image_clip() {
  clip::ClipFileAsset asset;
  asset.reference.path = clip::OsPath::unix_path("/");
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{
      {clip::ClipEntry{clip::ClipFile{clip::ClipDescriptor("public.png"), std::move(asset)}}}}};
  return clip;
}

// A doc `id` titled `title` whose one snapshot holds `text`, saved under `dir`.
inline file::doc::ClipDocBundle doc_bundle(const std::filesystem::path& dir, std::string id,
                                           std::string_view text,
                                           std::optional<std::string> title = std::nullopt) {
  auto clip = file::bundle::save_as_bundle(text_clip(text), dir / "clips",
                                           file::bundle::FileAction::None);
  EXPECT_TRUE(clip) << clip.error().to_string();
  file::doc::ClipDoc doc = file::doc::ClipDoc::create(std::move(id), *clip);
  doc.set_title(std::move(title));
  const auto sources = file::doc::snapshot_sources_from_bundles(std::span(&*clip, 1));
  auto saved = file::doc::save_doc_as_bundle_internal(doc, dir / "docs",
                                                      file::bundle::FileAction::Copy, &sources);
  EXPECT_TRUE(saved) << saved.error().to_string();
  return *saved;
}

// The stored documents whose id is `id`.
inline std::vector<text::search_core::index_manager::Document> stored(const SearchService& service,
                                                                      std::string_view id) {
  auto searcher = service.searcher();
  namespace sq = text::search_core::query;
  auto hits = searcher.search(sq::TermClause{service.fields().doc_id, std::string(id)}, 10);
  EXPECT_TRUE(hits) << hits.error().to_string();
  std::vector<text::search_core::index_manager::Document> docs;
  for (const auto& hit : hits.value_or(std::vector<text::search_core::index_manager::reader::Hit>{})) {
    docs.push_back(*searcher.doc(hit.doc));
  }
  return docs;
}

// The ids of the documents whose body holds the word `word`.
inline std::vector<std::string> ids_with_word(const SearchService& service, std::string word) {
  auto searcher = service.searcher();
  namespace sq = text::search_core::query;
  auto hits = searcher.search(sq::TermClause{service.fields().raw, std::move(word)}, 100);
  EXPECT_TRUE(hits) << hits.error().to_string();
  std::vector<std::string> ids;
  for (const auto& hit : hits.value_or(std::vector<text::search_core::index_manager::reader::Hit>{})) {
    ids.emplace_back(*searcher.doc(hit.doc)->first_text(service.fields().doc_id));
  }
  return ids;
}

inline std::uint64_t doc_count(const SearchService& service) {
  return service.searcher().num_docs().value_or(~std::uint64_t{0});
}

}  // namespace vantorel::kit::query::testing
