#pragma once

// The shared state behind SearchService handles, for the service's own source files.

#include "components/base/async/mutex.h"
#include "components/base/async/runtime.h"
#include "components/kit/query/search_service.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/index_manager/reader.h"
#include "components/text/search_core/index_manager/writer.h"

namespace vantorel::kit::query {

struct SearchService::State {
  using Index = text::search_core::index_manager::Index;
  using SearchReader = text::search_core::index_manager::reader::SearchReader;
  using SearchWriter = text::search_core::index_manager::writer::SearchWriter;

  State(base::Runtime& rt, Index ix, text::search_core::schema::ClipboardFields f, SearchReader r,
        SearchWriter w)
      : runtime(rt),
        index(std::move(ix)),
        fields(std::move(f)),
        reader(std::move(r)),
        writer(std::move(w)) {}

  base::Runtime& runtime;
  Index index;
  text::search_core::schema::ClipboardFields fields;
  SearchReader reader;
  SearchWriter writer;            // used only by the holder of writer_mutex
  base::AsyncMutex writer_mutex;  // lives here, so it outlives every operation waiting on it
};

}  // namespace vantorel::kit::query
