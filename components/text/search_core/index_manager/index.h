#pragma once

// An index directory: a Xapian database plus our own schema file, "schema.json", which records
// the fields (type, analyzer, record level, stored and fast choice) and the version string the
// index was built under. Xapian knows terms and values only, so the field table lives here. The
// schema file is written last when an index is created, so a directory without it is an index
// that never finished and opens as an engine error, which the search service treats as damage.
//
// An Index also carries the analyzers registered for it (AnalyzerRegistry); register them before
// making a writer. The object is shared by the writer and the reader; it is thread-safe.

#include <expected>
#include <filesystem>
#include <string>

#include "components/text/search_core/error/search_error.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::index_manager {

using error::SearchError;

inline constexpr std::string_view kSchemaFileName = "schema.json";

class Index {
 public:
  // Creates an empty index under `schema` in `dir` (made when missing); refuses a directory
  // that already holds an index.
  static std::expected<Index, SearchError> create_in_dir(const std::filesystem::path& dir,
                                                         schema::EngineSchema schema,
                                                         std::string version);
  // Opens the index in `dir` with the schema its file records.
  static std::expected<Index, SearchError> open_in_dir(const std::filesystem::path& dir);
  // Whether `dir` holds a schema file (an index that was created to the end).
  static bool exists(const std::filesystem::path& dir);

  const std::filesystem::path& directory() const { return dir_; }
  const schema::EngineSchema& schema() const { return schema_; }
  // The version the index was created under.
  const std::string& version() const { return version_; }
  schema::AnalyzerRegistry& tokenizers() const { return *tokenizers_; }

 private:
  Index(std::filesystem::path dir, schema::EngineSchema schema, std::string version);

  std::filesystem::path dir_;
  schema::EngineSchema schema_;
  std::string version_;
  std::shared_ptr<schema::AnalyzerRegistry> tokenizers_;
};

// The schema file's text for `schema` under `version`, and the reverse; the reader refuses
// anything it does not fully understand.
std::string schema_file_text(const schema::EngineSchema& schema, std::string_view version);
std::expected<std::pair<schema::EngineSchema, std::string>, SearchError> parse_schema_file(
    std::string_view text);

}  // namespace vantorel::text::search_core::index_manager
