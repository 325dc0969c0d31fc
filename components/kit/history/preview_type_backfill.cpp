// The backfill of empty preview types of the timeline, read from the items' bundles.

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <mutex>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/history/remote_item_support.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history {

namespace {

namespace fs = std::filesystem;
using foundation::errors::Error;
using Manager = std::shared_ptr<const ClipHistoryManager>;
using TypedId = std::pair<std::string, std::string>;

// Bundle loads of one batch that run at once.
constexpr std::size_t kLoaders = 4;

enum class Phase : std::uint8_t { Clip, Doc };

std::string_view kind_name(Phase phase) { return phase == Phase::Clip ? "clip" : "doc"; }

void log_load_failed(Phase phase, std::string_view id, const std::string& error) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "backfill.load_failed"},
                   {"kind", kind_name(phase)},
                   {"clip", file::bundle::short_id(id)},
                   {"error", error}},
                  "preview type skipped, retried on next start");
}

// The preview type of the clip whose bundle is at `path`; none when it gives no preview or does
// not load (only a bundle that does not open is logged).
std::optional<std::string> clip_preview_type(const std::string& id, const fs::path& path) {
  if (!is_plain_item_id(id)) {
    log_load_failed(Phase::Clip, id, "invalid clip id");
    return std::nullopt;
  }
  auto bundle = file::bundle::ClipBundle::try_from(path);
  if (!bundle) {
    log_load_failed(Phase::Clip, id, foundation::logging::error_text(bundle.error()));
    return std::nullopt;
  }
  auto clip = file::bundle::load_from_path(bundle->path(), bundle->summary());
  if (!clip) return std::nullopt;
  const auto previews = preview::ClipPreviewItem::from_content(std::move(clip->content));
  if (previews.empty()) return std::nullopt;
  return std::string(clip_service::preview_type_name(previews.front()));
}

std::optional<std::string> doc_type(const std::string& id, const fs::path& path) {
  auto bundle = is_plain_item_id(id)
                    ? file::doc::ClipDocBundle::try_from(path)
                    : std::unexpected(file::doc::Error::invalid_doc_bundle("Invalid doc id: " + id));
  if (!bundle) {
    log_load_failed(Phase::Doc, id, foundation::logging::error_text(bundle.error()));
    return std::nullopt;
  }
  return detail::doc_preview_type(*bundle);
}

// The jobs of one batch: each id with its bundle path, and the results as the jobs finish.
struct Batch {
  Phase phase;
  std::vector<std::pair<std::string, fs::path>> jobs;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::vector<TypedId> typed;  // guarded by mutex
};

// Takes jobs of the batch one after another until none is left.
boost::asio::awaitable<void> loader(base::Runtime& runtime, std::shared_ptr<Batch> batch) {
  for (;;) {
    const std::size_t i = batch->next.fetch_add(1);
    if (i >= batch->jobs.size()) co_return;
    const auto& [id, path] = batch->jobs[i];
    auto type = co_await base::run_blocking(runtime, [&]() -> std::optional<std::string> {
      // A job that fails abnormally gives no type.
      try {
        return batch->phase == Phase::Clip ? clip_preview_type(id, path) : doc_type(id, path);
      } catch (...) {
        return std::nullopt;
      }
    });
    if (!type) continue;
    std::lock_guard lock(batch->mutex);
    batch->typed.emplace_back(id, std::move(*type));
  }
}

// Loads the preview types of the batch, at most kLoaders bundles at a time; the ids with a type
// in the order their loads finished.
boost::asio::awaitable<std::vector<TypedId>> load_types(base::Runtime& runtime,
                                                        std::shared_ptr<Batch> batch) {
  std::vector<base::TaskHandle<void>> loaders;
  const std::size_t n = std::min(kLoaders, batch->jobs.size());
  loaders.reserve(n);
  for (std::size_t i = 0; i < n; ++i) loaders.push_back(base::spawn(runtime, loader(runtime, batch)));
  // A loader that ends abnormally leaves its ids without a type.
  for (const auto& handle : loaders) (void)co_await handle.wait();
  std::lock_guard lock(batch->mutex);
  co_return std::move(batch->typed);
}

// One phase: batches until a short or empty read, or the cancel flag. Adds the rows written to
// `written`; true when the run was cancelled.
Task<bool> run_phase(Manager self, Phase phase, std::uint64_t batch_size,
                     const std::atomic<bool>* cancel, BackfillProgressObserver* progress,
                     std::uint64_t& written) {
  const fs::path root = self->data_root();
  std::int64_t skip = 0;
  for (;;) {
    if (cancel && cancel->load()) {
      if (base::log::enabled(base::log::Level::Info, kHistoryLogTarget)) {
        base::log::info(kHistoryLogTarget,
                        {{"event", "backfill.cancelled"},
                         {"phase", kind_name(phase)},
                         {"count", written}},
                        "");
      }
      co_return true;
    }
    const auto limit = static_cast<std::int64_t>(
        std::min<std::uint64_t>(batch_size, static_cast<std::uint64_t>(INT64_MAX)));
    auto ids = co_await self->db().clips().query_null_preview_type_ids(
        std::string(kind_name(phase)), limit, skip);
    if (!ids) co_return std::unexpected(db::to_kit_error(ids.error()));
    if (ids->empty()) co_return false;
    const std::size_t read = ids->size();

    auto batch = std::make_shared<Batch>();
    batch->phase = phase;
    batch->jobs.reserve(read);
    for (std::string& id : *ids) {
      fs::path path = phase == Phase::Clip ? clip_bundle_path(root, id) : self->doc_bundle_path(id);
      batch->jobs.emplace_back(std::move(id), std::move(path));
    }
    std::vector<TypedId> typed = co_await load_types(self->runtime(), std::move(batch));
    std::uint64_t skipped = read - typed.size();

    const std::size_t pairs = typed.size();
    auto updated = co_await self->db().clips().update_history_index_preview_types_batch(
        std::move(typed));
    if (updated) {
      written += *updated;
    } else {
      if (base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "backfill.update_failed"},
                         {"kind", kind_name(phase)},
                         {"count", static_cast<std::uint64_t>(pairs)},
                         {"error", foundation::logging::error_text(updated.error())}},
                        "rows stay empty, retried on next start");
      }
      skipped += pairs;
    }
    if (progress) progress->on_progress(written);
    skip += static_cast<std::int64_t>(skipped);
    if (read < batch_size) co_return false;
    co_await boost::asio::post(co_await boost::asio::this_coro::executor,
                               boost::asio::use_awaitable);
  }
}

Task<std::uint64_t> backfill_impl(Manager self, std::uint64_t batch_size,
                                  std::shared_ptr<const std::atomic<bool>> cancel,
                                  std::shared_ptr<BackfillProgressObserver> progress) {
  if (auto writable = self->ensure_writable(); !writable) {
    co_return std::unexpected(std::move(writable.error()));
  }
  std::uint64_t written = 0;
  for (const Phase phase : {Phase::Clip, Phase::Doc}) {
    auto cancelled =
        co_await run_phase(self, phase, batch_size, cancel.get(), progress.get(), written);
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    if (*cancelled) break;
  }
  co_return written;
}

}  // namespace

Task<std::uint64_t> ClipHistoryManager::backfill_history_index_preview_type_with_batch_size_cancel(
    std::uint64_t batch_size, std::shared_ptr<const std::atomic<bool>> cancel,
    std::shared_ptr<BackfillProgressObserver> progress) const {
  return backfill_impl(shared_from_this(), batch_size, std::move(cancel), std::move(progress));
}

}  // namespace vantorel::kit::history
