#pragma once

// ClipboardSchema describes the full-text index of clips: twenty built-in fields every clip
// index has, then the extra fields the embedding application declares. From it come the field
// table the writer and the query builder address (EngineSchema and ClipboardFields), the five
// analyzers an index needs registered before it is written or searched, and the version string
// that changes whenever anything that shapes the index changes, so an index built under another
// version is rebuilt.
//
// Every failure here is a programming error in the configuration (a name declared twice, n-gram
// settings out of order, a field name that cannot be one): the process stops with a message.
// A schema is a plain value, immutable once set up and readable from any thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/text/effective_tokenizer/token.h"
#include "components/text/search_core/field_def/field_def.h"

namespace vantorel::text::search_core::schema {

using field_def::FieldDef;

// The analyzer that keeps a whole value as one term.
inline constexpr std::string_view kRawAnalyzer = "raw";
inline constexpr std::string_view kSimpleAnalyzer = "clipboard_simple";
inline constexpr std::string_view kSimpleLowerAnalyzer = "clipboard_simple_lower";
inline constexpr std::string_view kNgramAnalyzer = "clipboard_ngram";
inline constexpr std::string_view kUnigramAnalyzer = "clipboard_unigram";
inline constexpr std::string_view kRawLowerAnalyzer = "clipboard_raw_lower";

enum class FieldType { Text, I64, Bool, Facet };

// What an indexed text field records: which documents hold a term, or also term frequencies
// and positions (which phrase queries need).
enum class IndexRecord { Basic, Positions };

struct FieldEntry {
  std::string name;
  FieldType type = FieldType::Text;
  bool indexed = false;
  std::string analyzer;  // of an indexed text field; empty otherwise
  IndexRecord record = IndexRecord::Basic;
  bool fieldnorms = false;
  bool stored = false;
  bool fast = false;  // kept per document for sorting and filtering (text: the whole value)

  friend bool operator==(const FieldEntry&, const FieldEntry&) = default;
};

// A field's handle: its number in the schema, from 0 in the order fields were added.
struct Field {
  std::uint32_t id = 0;
  friend auto operator<=>(const Field&, const Field&) = default;
};

// The fields of one index, in order. add_field stops the process on a name that is empty,
// begins with "-" or is already present.
class EngineSchema {
 public:
  Field add_field(FieldEntry entry);

  const std::vector<FieldEntry>& fields() const { return fields_; }
  const FieldEntry& entry(Field field) const { return fields_.at(field.id); }
  std::optional<Field> find(std::string_view name) const;

 private:
  std::vector<FieldEntry> fields_;
};

struct ClipboardFields {
  std::map<std::string, Field, std::less<>> extras;
  Field doc_id;
  Field raw;
  Field ngrams;
  Field unigrams;
  Field content_keyword;
  Field pinyin;
  Field romaji;
  Field alias_raw;
  Field alias_ngrams;
  Field content_type;
  Field collection;
  Field filename_raw;
  Field filename_ngrams;
  Field title_raw;
  Field title_ngrams;
  Field title_unigrams;
  Field title_pinyin;
  Field title_romaji;
  Field created_at;
  Field is_favorite;
};

// A built-in field: where its handle goes and how it is made.
struct BuiltinField {
  Field ClipboardFields::*handle;
  FieldEntry entry;
};
// The twenty built-in fields in field-number order.
const std::array<BuiltinField, 20>& builtin_fields();

// The engine's whole-value tokenizer: one token holding the entire text at position 0.
class RawTokenizer final : public effective_tokenizer::Tokenizer {
 public:
  std::unique_ptr<effective_tokenizer::TokenStream> token_stream(
      std::string_view text) const override;
  std::unique_ptr<effective_tokenizer::Tokenizer> clone() const override;
};

// The analyzers of one index by name. It starts with "raw"; registering a name again replaces
// it. Thread-safe.
class AnalyzerRegistry {
 public:
  AnalyzerRegistry();

  void register_analyzer(std::string_view name,
                         std::unique_ptr<effective_tokenizer::Tokenizer> analyzer);
  // A copy of the analyzer registered under `name`, or nullptr.
  std::unique_ptr<effective_tokenizer::Tokenizer> get(std::string_view name) const;
  bool contains(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<effective_tokenizer::Tokenizer>, std::less<>> analyzers_;
};

struct ClipboardSchema {
  std::vector<std::string> extra_stored_fields;
  std::vector<std::pair<std::string, FieldDef>> extra_defs;
  std::uint64_t min_gram = 2;
  std::uint64_t max_gram = 2;
  std::uint64_t max_chars = 2000;
  std::uint64_t max_tokens = 5000;

  // The schema with `defs` appended in order; stops on a name already among the definitions or
  // among the extra stored fields.
  ClipboardSchema with_typed_defs(std::vector<std::pair<std::string, FieldDef>> defs) &&;

  // The twenty built-in fields, then the extra stored fields, then the typed definitions.
  std::pair<EngineSchema, ClipboardFields> build_schema() const;

  // Registers "clipboard_simple", "clipboard_simple_lower", "clipboard_ngram",
  // "clipboard_unigram" and "clipboard_raw_lower", in that order; stops on n-gram settings
  // out of order after the first two are registered.
  void register_tokenizers(AnalyzerRegistry& registry) const;

  // The bytes the version hash is taken over.
  std::string version_hash_input() const;
  // "v2-" and sixteen lower-case hexadecimal digits.
  std::string version() const;
};

}  // namespace vantorel::text::search_core::schema
