// What the search index reads that it did not write in the same breath: the user's query text
// (classified and built into a query, with and without fuzzy clauses, and parsed as a typed
// search expression), the schema file of an
// index directory and a document's stored data. None may crash; a query is a tree of clauses on
// the index's fields; stored data that parses writes back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/index_manager/stored.h"
#include "components/text/search_core/query/build.h"
#include "components/text/search_core/query/parse.h"
#include "fuzz/fuzz_check.h"

namespace sc = vantorel::text::search_core;

namespace {

const sc::schema::ClipboardFields& fields() {
  static const auto f = sc::schema::ClipboardSchema{}.build_schema().second;
  return f;
}

struct Parsing {
  sc::schema::EngineSchema schema;
  sc::schema::ClipboardFields fields;
  sc::schema::AnalyzerRegistry analyzers;
  std::vector<sc::schema::Field> defaults;

  Parsing() {
    const sc::schema::ClipboardSchema clip_schema;
    std::tie(schema, fields) = clip_schema.build_schema();
    clip_schema.register_tokenizers(analyzers);
    defaults = {fields.raw, fields.filename_raw};
  }
};

const Parsing& parsing() {
  static const Parsing p;
  return p;
}

std::size_t count_clauses(const sc::query::Query& q) {
  if (const auto* b = q.as<sc::query::BoostClause>()) return count_clauses(*b->inner);
  if (const auto* all = q.as<sc::query::BooleanClause>()) {
    std::size_t n = 0;
    for (const auto& c : all->should) n += count_clauses(c);
    return n;
  }
  if (const auto* all = q.as<sc::query::BoolClause>()) {
    std::size_t n = 0;
    for (const auto& c : all->clauses) n += count_clauses(c.query);
    return n;
  }
  if (const auto* p = q.as<sc::query::PhraseClause>()) {
    FUZZ_CHECK(p->terms.size() >= 2, "a phrase has two terms or more");
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  FUZZ_CHECK(sc::query::classify_query(text) <= 4, "a class code is 0 to 4");
  const auto query = sc::query::build_query(text, fields());
  FUZZ_CHECK(count_clauses(query) <= 8 * size + 2, "clauses grow with the text, no faster");
  (void)sc::query::build_query_with_fuzzy(text, fields(), {true, false, 1});

  const auto& p = parsing();
  if (const auto parsed = sc::query::parse_query(text, p.schema, p.analyzers, p.defaults)) {
    FUZZ_CHECK(count_clauses(*parsed) <= 2 * size + 2, "parsed clauses grow with the text");
  } else {
    FUZZ_CHECK(!parsed.error().message.empty(), "a refusal says why");
  }

  (void)sc::index_manager::parse_schema_file(text);

  if (const auto stored = sc::index_manager::parse_stored(text)) {
    std::string again;
    for (const auto& [field, value] : stored->values()) {
      sc::index_manager::append_stored(again, field, value);
    }
    FUZZ_CHECK(sc::index_manager::parse_stored(again) == stored,
               "stored data written again reads the same");
  }
  return 0;
}
