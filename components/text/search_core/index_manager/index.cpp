#include "components/text/search_core/index_manager/index.h"

#include <xapian.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "components/base/fs/atomic_file.h"

namespace vantorel::text::search_core::index_manager {
namespace {

using schema::FieldEntry;
using schema::FieldType;
using schema::IndexRecord;

// Bumped when the file's own layout changes (not when a schema does: that is `version`).
constexpr int kSchemaFileFormat = 1;

constexpr std::pair<FieldType, std::string_view> kTypeNames[] = {
    {FieldType::Text, "text"},
    {FieldType::I64, "i64"},
    {FieldType::Bool, "bool"},
    {FieldType::Facet, "facet"},
};

std::string_view type_name(FieldType type) {
  for (const auto& [t, name] : kTypeNames) {
    if (t == type) return name;
  }
  return "text";
}

std::optional<FieldType> type_of(std::string_view name) {
  for (const auto& [t, n] : kTypeNames) {
    if (n == name) return t;
  }
  return std::nullopt;
}

SearchError bad_file(std::string_view what) {
  return SearchError::index_engine(fmt::format("damaged schema file: {}", what));
}

}  // namespace

Index::Index(std::filesystem::path dir, schema::EngineSchema schema, std::string version)
    : dir_(std::move(dir)),
      schema_(std::move(schema)),
      version_(std::move(version)),
      tokenizers_(std::make_shared<schema::AnalyzerRegistry>()) {}

std::string schema_file_text(const schema::EngineSchema& schema, std::string_view version) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  for (const FieldEntry& f : schema.fields()) {
    fields.push_back({{"name", f.name},
                      {"type", type_name(f.type)},
                      {"indexed", f.indexed},
                      {"analyzer", f.analyzer},
                      {"positions", f.record == IndexRecord::Positions},
                      {"fieldnorms", f.fieldnorms},
                      {"stored", f.stored},
                      {"fast", f.fast}});
  }
  nlohmann::ordered_json file = {
      {"format", kSchemaFileFormat}, {"version", version}, {"fields", std::move(fields)}};
  return file.dump(1) + "\n";
}

std::expected<std::pair<schema::EngineSchema, std::string>, SearchError> parse_schema_file(
    std::string_view text) {
  const auto file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) return std::unexpected(bad_file("not a JSON object"));
  const auto format = file.find("format");
  if (format == file.end() || !format->is_number_integer() || *format != kSchemaFileFormat) {
    return std::unexpected(bad_file("unknown format"));
  }
  const auto version = file.find("version");
  const auto fields = file.find("fields");
  if (version == file.end() || !version->is_string()) return std::unexpected(bad_file("version"));
  if (fields == file.end() || !fields->is_array()) return std::unexpected(bad_file("fields"));

  schema::EngineSchema schema;
  std::set<std::string, std::less<>> names;
  for (const auto& f : *fields) {
    if (!f.is_object()) return std::unexpected(bad_file("a field is not an object"));
    const auto text_member = [&](const char* key) -> const std::string* {
      const auto it = f.find(key);
      return it != f.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const auto flag = [&](const char* key) -> std::optional<bool> {
      const auto it = f.find(key);
      if (it == f.end() || !it->is_boolean()) return std::nullopt;
      return it->get<bool>();
    };
    const std::string* name = text_member("name");
    const std::string* type = text_member("type");
    const std::string* analyzer = text_member("analyzer");
    const auto indexed = flag("indexed");
    const auto positions = flag("positions");
    const auto fieldnorms = flag("fieldnorms");
    const auto stored = flag("stored");
    const auto fast = flag("fast");
    if (!name || !type || !analyzer || !indexed || !positions || !fieldnorms || !stored || !fast) {
      return std::unexpected(bad_file("a field lacks a member"));
    }
    const auto field_type = type_of(*type);
    // The names the schema itself would refuse, refused here as damage instead.
    if (!field_type || name->empty() || name->front() == '-' || !names.insert(*name).second) {
      return std::unexpected(bad_file(fmt::format("field '{}'", *name)));
    }
    schema.add_field(FieldEntry{.name = *name,
                                .type = *field_type,
                                .indexed = *indexed,
                                .analyzer = *analyzer,
                                .record = *positions ? IndexRecord::Positions : IndexRecord::Basic,
                                .fieldnorms = *fieldnorms,
                                .stored = *stored,
                                .fast = *fast});
  }
  return std::pair{std::move(schema), version->get<std::string>()};
}

bool Index::exists(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / kSchemaFileName, ec);
}

std::expected<Index, SearchError> Index::create_in_dir(const std::filesystem::path& dir,
                                                       schema::EngineSchema schema,
                                                       std::string version) {
  if (exists(dir)) {
    return std::unexpected(
        SearchError::index_engine(fmt::format("an index already exists in {}", dir.string())));
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec)
    return std::unexpected(SearchError::io(fmt::format("{}: {}", dir.string(), ec.message())));
  try {
    Xapian::WritableDatabase db(dir.string(),
                                Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
    db.commit();
    db.close();
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  const std::string text = schema_file_text(schema, version);
  if (auto written = base::write_file_atomic(dir / kSchemaFileName, base::as_bytes(text));
      !written) {
    return std::unexpected(SearchError::io(written.error().detail));
  }
  return Index(dir, std::move(schema), std::move(version));
}

std::expected<Index, SearchError> Index::open_in_dir(const std::filesystem::path& dir) {
  auto bytes = base::read_file(dir / kSchemaFileName);
  if (!bytes) {
    if (bytes.error().kind == base::FileError::Kind::NotFound) {
      return std::unexpected(SearchError::index_engine(
          fmt::format("no index in {}: the schema file is missing", dir.string())));
    }
    return std::unexpected(SearchError::io(bytes.error().detail));
  }
  auto parsed = parse_schema_file(base::as_chars(*bytes));
  if (!parsed) return std::unexpected(parsed.error());
  try {
    Xapian::Database probe(dir.string());
    (void)probe.get_doccount();
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  return Index(dir, std::move(parsed->first), std::move(parsed->second));
}

}  // namespace vantorel::text::search_core::index_manager
