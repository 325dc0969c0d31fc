#include "components/kit/services/clip_search_service.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/base/text/display.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/db/error.h"

namespace vantorel::kit::services {

using foundation::errors::Error;
using query::IndexReport;
using query::SearchService;

struct ClipSearchService::State {
  State(base::Runtime& rt, db::ClipDatabase database, std::shared_ptr<SearchRuntime> s)
      : runtime(rt), db(std::move(database)), search(std::move(s)) {}

  base::Runtime& runtime;
  db::ClipDatabase db;
  std::shared_ptr<SearchRuntime> search;
};

namespace {

using State = ClipSearchService::State;

// Xapian names the class of its error first ("DatabaseCorruptError: ...").
std::string_view engine_class(std::string_view text) {
  const auto colon = text.find(':');
  return colon == std::string_view::npos ? std::string_view{} : text.substr(0, colon);
}

// Whether an engine error text reports a failure of the system rather than of the stored data.
bool names_system_failure(std::string_view text) {
  static const std::array<int, 8> kErrnos = {EACCES, EPERM,  EIO,   EMFILE,
                                             ENFILE, ENOMEM, ENOSPC, EROFS};
  for (const int e : kErrnos) {
    if (text.find(std::strerror(e)) != std::string_view::npos) return true;
  }
  return false;
}

// The engine's and the index file's failures that mean the stored data is damaged or foreign.
bool engine_text_damaged(std::string_view text) {
  // Our schema file: unreadable JSON or an unknown layout, or missing next to engine files.
  if (text.starts_with("damaged schema file") || text.starts_with("no index in")) return true;
  const std::string_view kind = engine_class(text);
  if (kind == "DatabaseCorruptError" || kind == "DatabaseVersionError" ||
      kind == "DatabaseNotFoundError") {
    return true;
  }
  // Opening a file for reading: damage when the file is missing or of another format, not when
  // the system refused it.
  if (kind == "DatabaseOpeningError") return !names_system_failure(text);
  // A table shorter than its own structure says; a read the system failed carries its errno.
  if (kind == "DatabaseError") return text.find("EOF reading block") != std::string_view::npos;
  return false;
}

std::int64_t process_id() { return static_cast<std::int64_t>(::getpid()); }

template <class T>
std::expected<T, Error> converted(std::expected<T, query::Error> result) {
  if (!result) return std::unexpected(query::to_kit_error(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

Task<void> mark_dirty(std::shared_ptr<State> state, std::string id) {
  auto marked = co_await state->db.clips().mark_dirty_generation(std::move(id));
  if (!marked) co_return std::unexpected(db::to_kit_error(marked.error()));
  co_return std::expected<void, Error>{};
}

Task<void> mark_each(std::shared_ptr<State> state, std::vector<std::string> ids) {
  for (std::string& id : ids) {
    auto marked = co_await mark_dirty(state, std::move(id));
    if (!marked) co_return marked;
  }
  co_return std::expected<void, Error>{};
}

// The content ids of clips, computed on the blocking pool (they hash the data).
boost::asio::awaitable<std::vector<std::string>> content_ids(
    std::shared_ptr<State> state, const std::vector<std::pair<clip::Clip, std::int64_t>>& items) {
  co_return co_await base::run_blocking(state->runtime, [&items] {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const auto& [clip, created_at] : items) ids.push_back(clip.content.content_id());
    return ids;
  });
}

Task<void> index_impl(std::shared_ptr<State> state, clip::Clip clip, std::int64_t created_at,
                      std::optional<std::int64_t> pinned_at, std::optional<std::string> alias,
                      std::optional<std::string> folder_id) {
  if (auto lease = SearchLease::try_acquire(state->search)) {
    auto written = co_await lease->service().index(std::move(clip), created_at, pinned_at,
                                                   std::move(alias), std::move(folder_id));
    if (!written) co_return std::unexpected(query::to_kit_error(written.error()));
    co_return std::expected<void, Error>{};
  }
  std::string id = co_await base::run_blocking(state->runtime,
                                               [&clip] { return clip.content.content_id(); });
  co_return co_await mark_dirty(std::move(state), std::move(id));
}

Task<IndexReport> index_doc_bundle_impl(std::shared_ptr<State> state,
                                        file::doc::ClipDocBundle bundle, std::int64_t created_at,
                                        std::optional<std::string> folder_id,
                                        std::optional<std::int64_t> pinned_at) {
  auto lease = SearchLease::try_acquire(state->search);
  if (!lease) {
    auto marked = co_await mark_dirty(state, bundle.summary().id);
    if (!marked) co_return std::unexpected(marked.error());
    co_return IndexReport{};
  }
  // The doc is read only for its id; a doc that cannot be read is left to the bulk writer, which
  // meets the same failure and logs it.
  auto doc = co_await base::run_blocking(state->runtime, [&bundle] { return bundle.load_doc(); });
  SearchService::TextMap folders;
  SearchService::PinMap pinned;
  if (doc) {
    if (folder_id) folders.emplace(doc->id, std::move(*folder_id));
    if (pinned_at) pinned.emplace(doc->id, *pinned_at);
  }
  std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> docs;
  docs.emplace_back(std::move(bundle), created_at);
  co_return converted(co_await lease->service().index_all_docs(std::move(docs), std::move(folders),
                                                               std::move(pinned)));
}

Task<IndexReport> index_template_impl(std::shared_ptr<State> state, file::template_::Template t,
                                      std::int64_t created_at,
                                      std::optional<std::string> folder_id,
                                      std::optional<std::int64_t> pinned_at) {
  auto lease = SearchLease::try_acquire(state->search);
  if (!lease) {
    auto marked = co_await mark_dirty(state, t.id);
    if (!marked) co_return std::unexpected(marked.error());
    co_return IndexReport{};
  }
  auto written = co_await lease->service().index_template(std::move(t), created_at,
                                                          std::move(folder_id), pinned_at);
  if (!written) co_return std::unexpected(query::to_kit_error(written.error()));
  co_return IndexReport{.total = 1, .indexed = 1, .skipped = 0};
}

Task<void> delete_impl(std::shared_ptr<State> state, std::string id) {
  if (auto lease = SearchLease::try_acquire(state->search)) {
    co_return converted(co_await lease->service().delete_id(std::move(id)));
  }
  co_return co_await mark_dirty(std::move(state), std::move(id));
}

Task<void> delete_all_impl(std::shared_ptr<State> state, std::vector<std::string> ids) {
  if (auto lease = SearchLease::try_acquire(state->search)) {
    co_return converted(co_await lease->service().delete_all(std::move(ids)));
  }
  co_return co_await mark_each(std::move(state), std::move(ids));
}

Task<void> clear_all_impl(std::shared_ptr<State> state) {
  auto lease = SearchLease::try_acquire(state->search);
  if (!lease) co_return std::unexpected(Error::index_unavailable());
  co_return converted(co_await lease->service().clear_all());
}

Task<IndexReport> reindex_batch_impl(std::shared_ptr<State> state,
                                     std::vector<std::pair<clip::Clip, std::int64_t>> items,
                                     SearchService::TextMap aliases,
                                     SearchService::TextMap folders,
                                     SearchService::PinMap pinned) {
  if (auto lease = SearchLease::try_acquire(state->search)) {
    co_return converted(co_await lease->service().index_all_with_pinned(
        std::move(items), std::move(aliases), std::move(folders), std::move(pinned)));
  }
  std::vector<std::string> ids = co_await content_ids(state, items);
  auto marked = co_await mark_each(std::move(state), std::move(ids));
  if (!marked) co_return std::unexpected(marked.error());
  co_return IndexReport{};
}

Task<IndexReport> index_doc_bundles_impl(
    std::shared_ptr<State> state, std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> docs,
    SearchService::TextMap folders, SearchService::PinMap pinned) {
  if (auto lease = SearchLease::try_acquire(state->search)) {
    co_return converted(co_await lease->service().index_all_docs(std::move(docs), std::move(folders),
                                                                 std::move(pinned)));
  }
  std::vector<std::string> ids;
  ids.reserve(docs.size());
  for (const auto& [bundle, created_at] : docs) ids.push_back(bundle.summary().id);
  auto marked = co_await mark_each(std::move(state), std::move(ids));
  if (!marked) co_return std::unexpected(marked.error());
  co_return IndexReport{};
}

// One page of the bulk index loaded from the bundles: each clip with the update time and pin
// time its summary reports, and its content id.
struct LoadedPage {
  std::vector<std::pair<clip::Clip, std::int64_t>> items;
  std::vector<std::optional<std::int64_t>> pins;
  std::vector<std::string> ids;
};

// Loads every clip of the page and hashes its content (both read the bundle's files); the first
// clip that does not load fails the page.
std::expected<LoadedPage, Error> load_page(const clip_service::ClipService& clips,
                                           const std::vector<db::ClipSummaryRecord>& records) {
  LoadedPage page;
  page.items.reserve(records.size());
  page.pins.reserve(records.size());
  page.ids.reserve(records.size());
  for (const db::ClipSummaryRecord& record : records) {
    auto clip = clips.load_clip_by_summary_sync(record.summary);
    if (!clip) return std::unexpected(std::move(clip.error()));
    page.ids.push_back(clip->content.content_id());
    page.items.emplace_back(std::move(*clip), record.updated_at);
    page.pins.push_back(record.pinned_at);
  }
  return page;
}

// The entries of `map` whose keys are among `ids`.
SearchService::TextMap restricted(const ItemTextMap* map, const std::vector<std::string>& ids) {
  SearchService::TextMap out;
  if (!map) return out;
  for (const std::string& id : ids) {
    if (const auto it = map->find(id); it != map->end()) out.emplace(id, it->second);
  }
  return out;
}

Task<IndexReport> index_all_impl(std::shared_ptr<State> state,
                                 std::shared_ptr<const clip_service::ClipService> clips,
                                 std::shared_ptr<const ItemTextMap> aliases,
                                 std::shared_ptr<const ItemTextMap> folders) {
  // Held across every page, so the open index cannot go away between them.
  auto lease = SearchLease::try_acquire(state->search);
  if (!lease) co_return std::unexpected(Error::index_unavailable());
  auto count = co_await clips->count_summaries();
  if (!count) co_return std::unexpected(std::move(count.error()));

  IndexReport report;
  std::uint64_t next_commit = kIndexAllCommitEvery;
  std::uint64_t committed = 0;
  // An error ends the run; the pages written before it stay, so they are committed first.
  const auto failed = [&](Error error) -> boost::asio::awaitable<std::expected<IndexReport, Error>> {
    if (report.total > committed) (void)co_await lease->service().commit();
    co_return std::unexpected(std::move(error));
  };
  for (std::int64_t offset = 0; offset < *count; offset += kIndexAllPageSize) {
    if (!state->search->owner_capable) co_return co_await failed(Error::index_unavailable());
    auto records = co_await clips->query_summaries(offset, kIndexAllPageSize);
    if (!records) co_return co_await failed(std::move(records.error()));
    auto loaded = co_await base::run_blocking(
        state->runtime, [&clips, &records] { return load_page(*clips, *records); });
    if (!loaded) co_return co_await failed(std::move(loaded.error()));
    LoadedPage& page = *loaded;

    // The index time is the timeline row's; the summary's update time stands in without one.
    auto rows = co_await state->db.clips().query_history_index_by_ids(page.ids);
    if (rows) {
      std::unordered_map<std::string_view, std::int64_t> updated_at;
      for (const db::HistoryIndexRecord& row : *rows) updated_at.emplace(row.id, row.updated_at);
      for (std::size_t i = 0; i < page.items.size(); ++i) {
        if (const auto it = updated_at.find(page.ids[i]); it != updated_at.end()) {
          page.items[i].second = it->second;
        }
      }
    } else if (base::log::enabled(base::log::Level::Warn, kServicesLogTarget)) {
      base::log::warn(kServicesLogTarget,
                      {{"event", "index_time.lookup_failed"},
                       {"error", foundation::logging::error_text(rows.error())}},
                      "index time falls back to the clip update time");
    }
    SearchService::PinMap pinned;
    for (std::size_t i = 0; i < page.ids.size(); ++i) {
      if (page.pins[i]) pinned.emplace(page.ids[i], *page.pins[i]);
    }
    auto page_aliases = restricted(aliases.get(), page.ids);
    auto page_folders = restricted(folders.get(), page.ids);
    // Pages are committed together: each commit rewrites every index block its documents
    // touched, so a commit per page of ten would cost more than the pages themselves.
    const bool last = offset + kIndexAllPageSize >= *count;
    const bool commit = last || report.total + page.items.size() >= next_commit;
    auto written = co_await lease->service().index_all_with_pinned(
        std::move(page.items), std::move(page_aliases), std::move(page_folders),
        std::move(pinned), commit);
    if (!written) co_return co_await failed(query::to_kit_error(written.error()));
    report.total += written->total;
    report.indexed += written->indexed;
    report.skipped += written->skipped;
    if (commit) {
      committed = report.total;
      next_commit = report.total + kIndexAllCommitEvery;
    }
  }
  co_return report;
}

boost::asio::awaitable<std::optional<SearchLease>> active_lease_impl(
    std::shared_ptr<SearchRuntime> runtime) {
  co_return SearchLease::try_acquire(std::move(runtime));
}

}  // namespace

bool is_corrupt_or_incompatible(const query::Error& error) {
  using K = query::Error::Kind;
  switch (error.kind()) {
    case K::Json:
      return true;
    case K::Engine:
      return engine_text_damaged(error.text());
    case K::Search: {
      const auto& inner = *error.search_error();
      using SK = text::search_core::error::SearchError::Kind;
      if (inner.kind() == SK::FieldNotFound) return true;
      if (inner.kind() == SK::IndexEngine) return engine_text_damaged(inner.detail());
      return false;
    }
    default:
      return false;
  }
}

std::expected<SearchService, query::Error> open_searcher_with_recovery(
    base::Runtime& runtime, const std::filesystem::path& index_path) {
  const query::SearchServiceConfig config{.writer_memory_bytes = kWriterMemoryBytes};
  auto opened = SearchService::with_config(runtime, index_path, config);
  if (opened) return opened;
  query::Error first = std::move(opened.error());
  const std::string error = foundation::logging::error_text(first);
  if (!is_corrupt_or_incompatible(first)) {
    base::log::error(kServicesLogTarget,
                     {{"event", "index.open_failed"},
                      {"recovery", "preserve"},
                      {"pid", process_id()},
                      {"code", "internal"},
                      {"error", error}},
                     "search is unavailable, index kept on disk");
    return std::unexpected(std::move(first));
  }
  base::log::warn(kServicesLogTarget,
                  {{"event", "index.discarded"},
                   {"reason", "corrupt_or_incompatible"},
                   {"pid", process_id()},
                   {"error", error}},
                  "search index is rebuilt");
  std::error_code ec;
  std::filesystem::remove_all(index_path, ec);
  if (ec) {
    return std::unexpected(query::Error::index_recovery_failed(
        std::move(first), index_path.string() + ": " + ec.message()));
  }
  return SearchService::with_config(runtime, index_path, config);
}

std::string SearchRuntime::debug_string() const {
  return "SearchRuntime { index_path: " + base::text::debug_quote(index_path.string()) +
         ", owner_capable: " + (owner_capable ? "true" : "false") +
         ", state: " + std::to_string(state.load()) +
         ", in_flight_jobs: " + std::to_string(in_flight_jobs.load()) +
         ", searcher: " + (searcher ? "Some(" + searcher->debug_string() + ")" : "None") +
         ", transition: AsyncMutex }";
}

std::optional<SearchLease> SearchLease::try_acquire(std::shared_ptr<SearchRuntime> runtime) {
  if (!runtime || runtime->state.load(std::memory_order_acquire) != 1) return std::nullopt;
  // The hold: the runtime, with its service, stays alive while the lease does.
  SearchLease lease(std::move(runtime));
  if (lease.runtime_->state.load(std::memory_order_acquire) != 1 || !lease.runtime_->searcher) {
    lease.runtime_.reset();
    return std::nullopt;
  }
  lease.runtime_->in_flight_jobs.fetch_add(1, std::memory_order_acq_rel);
  return lease;
}

SearchLease::SearchLease(const SearchLease& other) : runtime_(other.runtime_) {
  if (runtime_) runtime_->in_flight_jobs.fetch_add(1, std::memory_order_acq_rel);
}

SearchLease& SearchLease::operator=(const SearchLease& other) {
  if (this != &other) *this = SearchLease(other);
  return *this;
}

SearchLease& SearchLease::operator=(SearchLease&& other) noexcept {
  if (this != &other) {
    release();
    runtime_ = std::move(other.runtime_);
  }
  return *this;
}

void SearchLease::release() {
  if (!runtime_) return;
  runtime_->in_flight_jobs.fetch_sub(1, std::memory_order_acq_rel);
  runtime_.reset();
}

std::expected<ClipSearchService, Error> ClipSearchService::create(
    base::Runtime& runtime, const clip_service::ClipService& clips, bool owner_capable) {
  return create(runtime, clips.db(), clips.data_dir(), owner_capable);
}

std::expected<ClipSearchService, Error> ClipSearchService::create(
    base::Runtime& runtime, db::ClipDatabase db, const std::filesystem::path& data_root,
    bool owner_capable) {
  std::filesystem::path index_path = data_root / kIndexDirName;
  std::optional<SearchService> searcher;
  if (owner_capable) {
    auto opened = open_searcher_with_recovery(runtime, index_path);
    if (!opened) return std::unexpected(query::to_kit_error(opened.error()));
    searcher = std::move(*opened);
  }
  auto search =
      std::make_shared<SearchRuntime>(std::move(index_path), owner_capable, std::move(searcher));
  return ClipSearchService(std::make_shared<State>(runtime, std::move(db), std::move(search)));
}

bool ClipSearchService::owner_capable() const { return state_->search->owner_capable; }

bool ClipSearchService::is_active() const { return state_->search->state.load() == 1; }

const std::filesystem::path& ClipSearchService::index_path() const {
  return state_->search->index_path;
}

std::uint64_t ClipSearchService::in_flight_jobs() const {
  return state_->search->in_flight_jobs.load();
}

std::string ClipSearchService::debug_string() const {
  return "ClipSearchService { runtime: " + state_->search->debug_string() + " }";
}

boost::asio::awaitable<std::optional<SearchLease>> ClipSearchService::active_lease() const {
  return active_lease_impl(state_->search);
}

Task<void> ClipSearchService::index(clip::Clip clip, std::int64_t created_at,
                                    std::optional<std::int64_t> pinned_at,
                                    std::optional<std::string> alias,
                                    std::optional<std::string> folder_id) const {
  return index_impl(state_, std::move(clip), created_at, pinned_at, std::move(alias),
                    std::move(folder_id));
}

Task<IndexReport> ClipSearchService::index_doc_bundle(file::doc::ClipDocBundle bundle,
                                                      std::int64_t created_at,
                                                      std::optional<std::string> folder_id,
                                                      std::optional<std::int64_t> pinned_at) const {
  return index_doc_bundle_impl(state_, std::move(bundle), created_at, std::move(folder_id),
                               pinned_at);
}

Task<IndexReport> ClipSearchService::index_template(file::template_::Template t,
                                                    std::int64_t created_at,
                                                    std::optional<std::string> folder_id,
                                                    std::optional<std::int64_t> pinned_at) const {
  return index_template_impl(state_, std::move(t), created_at, std::move(folder_id), pinned_at);
}

Task<void> ClipSearchService::delete_id(std::string id) const {
  return delete_impl(state_, std::move(id));
}

Task<void> ClipSearchService::delete_all(std::vector<std::string> ids) const {
  return delete_all_impl(state_, std::move(ids));
}

Task<void> ClipSearchService::clear_all() const { return clear_all_impl(state_); }

Task<void> ClipSearchService::reindex_one(clip::Clip clip, std::int64_t created_at,
                                          std::optional<std::int64_t> pinned_at,
                                          std::optional<std::string> alias,
                                          std::optional<std::string> folder_id) const {
  return index_impl(state_, std::move(clip), created_at, pinned_at, std::move(alias),
                    std::move(folder_id));
}

Task<IndexReport> ClipSearchService::reindex_batch(
    std::vector<std::pair<clip::Clip, std::int64_t>> items, SearchService::TextMap aliases,
    SearchService::TextMap folders, SearchService::PinMap pinned) const {
  return reindex_batch_impl(state_, std::move(items), std::move(aliases), std::move(folders),
                            std::move(pinned));
}

Task<IndexReport> ClipSearchService::index_all(std::shared_ptr<const clip_service::ClipService> clips,
                                               std::shared_ptr<const ItemTextMap> aliases,
                                               std::shared_ptr<const ItemTextMap> folders) const {
  return index_all_impl(state_, std::move(clips), std::move(aliases), std::move(folders));
}

Task<IndexReport> ClipSearchService::index_doc_bundles(
    std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> docs,
    SearchService::TextMap folders, SearchService::PinMap pinned) const {
  return index_doc_bundles_impl(state_, std::move(docs), std::move(folders), std::move(pinned));
}

}  // namespace vantorel::kit::services
