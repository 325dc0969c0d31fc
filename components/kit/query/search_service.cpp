#include "components/kit/query/search_service.h"

#include "components/kit/query/search_service_state.h"

#include <system_error>

#include "components/base/async/mutex.h"
#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/clip/epoch_millis.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/preview/clip_preview.h"
#include "components/kit/query/indexable_item.h"
#include "components/text/search_core/index_manager/helpers.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/index_manager/writer.h"

namespace vantorel::kit::query {

namespace sc = text::search_core;
using sc::index_manager::Index;
using sc::index_manager::reader::SearchReader;
using sc::index_manager::reader::Searcher;
using sc::index_manager::writer::SearchWriter;

namespace {

using State = SearchService::State;

sc::schema::ClipboardSchema build_search_schema() {
  using sc::field_def::I64;
  using sc::field_def::Keyword;
  const Keyword exact{.stored = true, .indexed = true};
  return sc::schema::ClipboardSchema{}.with_typed_defs({
      {"source_app", exact},
      {"source_site", exact},
      {"source_device", exact},
      {"source_sender", exact},
      {"preview_type", exact},
      {"kind", exact},
      {"folder_id", Keyword{.lowercase = true, .stored = true, .indexed = true}},
      {"pinned_at", I64{.stored = true, .fast = true, .indexed = true, .flag_t = true}},
  });
}

// Errors of opening or creating the index: the engine's own and the file system's keep their
// kind; anything else is the search core's.
Error open_error(sc::error::SearchError e) {
  switch (e.kind()) {
    case sc::error::SearchError::Kind::IndexEngine:
      return Error::engine(e.detail());
    case sc::error::SearchError::Kind::Io:
      return Error::io(e.detail());
    default:
      return Error::search(std::move(e));
  }
}

// Opens, in every segment, the postings of the body field: damage in a segment shows here, at
// open time, rather than at the first search.
std::expected<void, Error> probe(const SearchReader& reader, const sc::schema::ClipboardFields& f) {
  Searcher searcher = reader.searcher();
  if (auto docs = searcher.num_docs(); !docs) return std::unexpected(open_error(docs.error()));
  const sc::query::Query any_body(sc::query::TermClause{f.raw, "probe", false});
  if (auto hits = searcher.search(any_body, 1); !hits) {
    return std::unexpected(open_error(hits.error()));
  }
  return {};
}

std::expected<void, Error> commit_and_reload(State& s) {
  if (auto committed = s.writer.commit(); !committed) {
    return std::unexpected(Error::search(committed.error()));
  }
  // Every searcher taken from now on reads the new commit; taking one checks it opens.
  Searcher searcher = s.reader.searcher();
  if (auto docs = searcher.num_docs(); !docs) return std::unexpected(Error::search(docs.error()));
  return {};
}

std::expected<void, Error> replace(State& s, const IndexableHistoryItem& item) {
  s.writer.delete_clip(item.id);
  if (auto added = s.writer.add_doc(IndexableRef(item)); !added) {
    return std::unexpected(Error::search(added.error()));
  }
  return {};
}

template <class Map>
auto lookup(const Map& map, std::string_view id) -> std::optional<typename Map::mapped_type> {
  const auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// The history item of a clip as far as its document reads it: content id, source and previews
// (built now from a copy of the content), times now, not pinned.
history::ClipHistoryItem history_item_of(clip::Clip clip) {
  history::ClipHistoryItem item;
  item.summary.id = clip.content.content_id();
  item.summary.source = std::move(clip.source);
  item.previews = preview::ClipPreviewItem::from_content(std::move(clip.content));
  item.created_at = item.updated_at = clip::EpochMillis::now().clamped_signed();
  return item;
}

// The history item of a doc's current clip.
std::expected<history::ClipHistoryItem, std::string> doc_history_item(
    const file::doc::ClipDocBundle& bundle, const file::doc::ClipDoc& doc) {
  auto snapshot = bundle.current_snapshot_bundle(doc);
  if (!snapshot) return std::unexpected(foundation::logging::error_text(snapshot.error()));
  auto clip = file::bundle::load_from_path(snapshot->path(), snapshot->summary());
  if (!clip) return std::unexpected(foundation::logging::error_text(clip.error()));
  history::ClipHistoryItem item;
  item.summary = snapshot->summary();
  item.previews = preview::ClipPreviewItem::from_content(std::move(clip->content));
  item.created_at = item.updated_at = clip::EpochMillis::now().clamped_signed();
  return item;
}

void log_kept(std::string_view kind, std::string_view reason, std::string_view id,
              const std::string& error) {
  if (reason.empty()) {
    base::log::warn(kQueryLogTarget,
                    {{"event", "item.index_failed"},
                     {"kind", kind},
                     {"clip", file::bundle::short_id(id)},
                     {"error", error}},
                    "earlier index entry kept");
  } else {
    base::log::warn(kQueryLogTarget,
                    {{"event", "item.index_failed"},
                     {"kind", kind},
                     {"reason", reason},
                     {"clip", file::bundle::short_id(id)},
                     {"error", error}},
                    "earlier index entry kept");
  }
}

void log_no_preview(std::string_view kind, std::string_view id) {
  base::log::debug(kQueryLogTarget,
                   {{"event", "item.skipped"},
                    {"reason", "no_preview"},
                    {"kind", kind},
                    {"clip", file::bundle::short_id(id)}},
                   "");
}

std::expected<IndexReport, Error> write_clips(
    State& s, std::vector<std::pair<clip::Clip, std::int64_t>>& items,
    const SearchService::TextMap& aliases, const SearchService::TextMap& folders,
    const SearchService::PinMap& pinned, bool commit) {
  IndexReport report{.total = items.size()};
  for (auto& [clip, created_at] : items) {
    history::ClipHistoryItem item = history_item_of(std::move(clip));
    const std::string& id = item.summary.id;
    const auto pin = lookup(pinned, id);
    auto built = IndexableHistoryItem::from_history_item(item, created_at);
    if (!built) {
      log_kept(kKindClip, {}, id, foundation::logging::error_text(built.error()));
      ++report.skipped;
      continue;
    }
    if (!*built) {
      s.writer.delete_clip(id);
      log_no_preview(kKindClip, id);
      ++report.skipped;
      continue;
    }
    IndexableHistoryItem& doc = **built;
    doc.pinned_at = pin;
    doc.alias = lookup(aliases, id);
    doc.folder_id = lookup(folders, id);
    if (auto written = replace(s, doc); !written) return std::unexpected(written.error());
    ++report.indexed;
  }
  if (!commit) return report;
  if (auto done = commit_and_reload(s); !done) return std::unexpected(done.error());
  return report;
}

std::expected<IndexReport, Error> write_docs(
    State& s, const std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>>& docs,
    const SearchService::TextMap& folders, const SearchService::PinMap& pinned) {
  IndexReport report{.total = docs.size()};
  for (const auto& [bundle, created_at] : docs) {
    auto doc = bundle.load_doc();
    if (!doc) {
      base::log::warn(kQueryLogTarget,
                      {{"event", "item.index_failed"},
                       {"kind", kKindDoc},
                       {"reason", "doc_load"},
                       {"error", foundation::logging::error_text(doc.error())}},
                      "doc left out of the index");
      ++report.skipped;
      continue;
    }
    const std::string& id = doc->id;
    auto item = doc_history_item(bundle, *doc);
    if (!item) {
      log_kept(kKindDoc, "history_item", id, item.error());
      ++report.skipped;
      continue;
    }
    auto built = IndexableHistoryItem::from_history_item_as_doc(*item, created_at, id, doc->title);
    if (!built) {
      log_kept(kKindDoc, "indexable", id, foundation::logging::error_text(built.error()));
      ++report.skipped;
      continue;
    }
    if (!*built) {
      s.writer.delete_clip(id);
      log_no_preview(kKindDoc, id);
      ++report.skipped;
      continue;
    }
    IndexableHistoryItem& entry = **built;
    entry.folder_id = lookup(folders, id);
    entry.pinned_at = lookup(pinned, id);
    if (auto written = replace(s, entry); !written) return std::unexpected(written.error());
    ++report.indexed;
  }
  if (auto done = commit_and_reload(s); !done) return std::unexpected(done.error());
  return report;
}

// Runs `work` on the blocking pool while holding the writer mutex. An exception that escapes
// the work (reading a clip's files) fails the call instead of the pool's thread.
template <class T, class Work>
boost::asio::awaitable<std::expected<T, Error>> write_locked(std::shared_ptr<State> state,
                                                             Work work) {
  auto guard = co_await state->writer_mutex.lock();
  co_return co_await base::run_blocking(
      state->runtime, [&state, &work]() -> std::expected<T, Error> {
        try {
          return work(*state);
        } catch (const std::exception& e) {
          return std::unexpected(Error::search(sc::error::SearchError::io(e.what())));
        }
      });
}

}  // namespace

const sc::schema::ClipboardSchema& search_schema() {
  static const sc::schema::ClipboardSchema schema = build_search_schema();
  return schema;
}

const std::string& index_schema_version() {
  static const std::string version = search_schema().version() + "+preview-type-1";
  return version;
}

std::expected<SearchService, Error> SearchService::with_config(base::Runtime& runtime,
                                                               const std::filesystem::path& dir,
                                                               SearchServiceConfig config) {
  const sc::schema::ClipboardSchema& schema = search_schema();
  const bool existing = Index::exists(dir);
  auto index = [&]() -> std::expected<Index, Error> {
    if (existing) {
      auto opened = Index::open_in_dir(dir);
      if (!opened) return std::unexpected(open_error(std::move(opened.error())));
      return std::move(*opened);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(Error::io(dir.string() + ": " + ec.message()));
    auto engine = schema.build_schema().first;
    auto created = Index::create_in_dir(dir, std::move(engine), schema.version());
    if (!created) return std::unexpected(open_error(std::move(created.error())));
    return std::move(*created);
  }();
  if (!index) return std::unexpected(std::move(index.error()));
  schema.register_tokenizers(index->tokenizers());

  auto fields = sc::index_manager::helpers::resolve_fields_from_schema(index->schema(), schema);
  if (!fields) return std::unexpected(Error::search(std::move(fields.error())));
  auto writer = SearchWriter::with_buffer_size(*index, *fields, config.writer_memory_bytes);
  if (!writer) return std::unexpected(Error::search(std::move(writer.error())));
  auto reader = SearchReader::with_schema(*index, *fields, schema);
  if (!reader) return std::unexpected(Error::search(std::move(reader.error())));
  if (existing) {
    if (auto probed = probe(*reader, *fields); !probed) return std::unexpected(probed.error());
  }
  return SearchService(std::make_shared<State>(runtime, std::move(*index), std::move(*fields),
                                               std::move(*reader), std::move(*writer)));
}

SearchService::Task<IndexReport> SearchService::index(clip::Clip clip, std::int64_t created_at,
                                                      std::optional<std::int64_t> pinned_at,
                                                      std::optional<std::string> alias,
                                                      std::optional<std::string> folder_id) const {
  const std::string id = clip.content.content_id();
  TextMap aliases;
  TextMap folders;
  PinMap pinned;
  if (alias) aliases.emplace(id, std::move(*alias));
  if (folder_id) folders.emplace(id, std::move(*folder_id));
  if (pinned_at) pinned.emplace(id, *pinned_at);
  std::vector<std::pair<clip::Clip, std::int64_t>> items;
  items.emplace_back(std::move(clip), created_at);
  return index_all_with_pinned(std::move(items), std::move(aliases), std::move(folders),
                               std::move(pinned));
}

SearchService::Task<IndexReport> SearchService::index_all_with_pinned(
    std::vector<std::pair<clip::Clip, std::int64_t>> items, TextMap aliases, TextMap folders,
    PinMap pinned, bool commit) const {
  return write_locked<IndexReport>(
      state_, [items = std::move(items), aliases = std::move(aliases),
               folders = std::move(folders), pinned = std::move(pinned), commit](State& s) mutable {
        return write_clips(s, items, aliases, folders, pinned, commit);
      });
}

SearchService::Task<void> SearchService::commit() const {
  return write_locked<void>(state_, [](State& s) { return commit_and_reload(s); });
}

SearchService::Task<IndexReport> SearchService::index_all_docs(
    std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> docs, TextMap folders,
    PinMap pinned) const {
  return write_locked<IndexReport>(
      state_, [docs = std::move(docs), folders = std::move(folders),
               pinned = std::move(pinned)](State& s) { return write_docs(s, docs, folders, pinned); });
}

SearchService::Task<void> SearchService::index_template(file::template_::Template t,
                                                        std::int64_t created_at,
                                                        std::optional<std::string> folder_id,
                                                        std::optional<std::int64_t> pinned_at) const {
  return write_locked<void>(
      state_, [t = std::move(t), created_at, folder_id = std::move(folder_id),
               pinned_at](State& s) -> std::expected<void, Error> {
        IndexableHistoryItem doc = IndexableHistoryItem::from_template(t, created_at);
        doc.folder_id = folder_id;
        doc.pinned_at = pinned_at;
        if (auto written = replace(s, doc); !written) return written;
        return commit_and_reload(s);
      });
}

SearchService::Task<void> SearchService::delete_id(std::string id) const {
  return write_locked<void>(state_, [id = std::move(id)](State& s) {
    s.writer.delete_clip(id);
    return commit_and_reload(s);
  });
}

SearchService::Task<void> SearchService::delete_all(std::vector<std::string> ids) const {
  return write_locked<void>(state_, [ids = std::move(ids)](State& s) {
    for (const std::string& id : ids) s.writer.delete_clip(id);
    return commit_and_reload(s);
  });
}

SearchService::Task<void> SearchService::clear_all() const {
  return write_locked<void>(state_, [](State& s) -> std::expected<void, Error> {
    if (auto cleared = s.writer.delete_all_documents(); !cleared) {
      return std::unexpected(Error::search(cleared.error()));
    }
    return commit_and_reload(s);
  });
}

Searcher SearchService::searcher() const { return state_->reader.searcher(); }

const sc::schema::ClipboardFields& SearchService::fields() const { return state_->fields; }

const std::filesystem::path& SearchService::directory() const {
  return state_->index.directory();
}

std::string SearchService::debug_string() const { return "SearchService { search-core }"; }

}  // namespace vantorel::kit::query
