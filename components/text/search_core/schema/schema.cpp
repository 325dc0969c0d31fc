#include "components/text/search_core/schema/schema.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <type_traits>

#include "components/base/bytes.h"
#include "components/base/crypto/siphash.h"
#include "components/text/effective_tokenizer/ngram.h"
#include "components/text/effective_tokenizer/simple.h"
#include "components/text/search_core/schema/token_filters.h"

namespace vantorel::text::search_core::schema {
namespace {

using effective_tokenizer::Token;
using effective_tokenizer::Tokenizer;
using effective_tokenizer::TokenStream;
using effective_tokenizer::ngram::CharNgramSettings;
using effective_tokenizer::ngram::CharNgramTokenizer;

// The key of the version hash. A version is only ever compared with versions this program
// computed, so any constant serves, but changing it makes every existing index look stale.
constexpr std::uint64_t kVersionKey0 = 0x7661'6e74'6f72'656cULL;
constexpr std::uint64_t kVersionKey1 = 0x7365'6172'6368'2d76ULL;

// Stands for the built-in fields and analyzer chains: change it with them.
constexpr std::string_view kBuiltinTag = "builtin-v5-2026-10-21";

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

class RawTokenStream final : public TokenStream {
 public:
  explicit RawTokenStream(std::string_view text) : text_(text) {}

  bool advance() override {
    if (done_) return false;
    done_ = true;
    token_ = Token{std::string(text_), 0, text_.size(), 0, 1};
    return true;
  }
  const Token& token() const override { return token_; }
  Token& token_mut() override { return token_; }

 private:
  std::string_view text_;
  bool done_ = false;
  Token token_;
};

FieldEntry text_field(std::string name, std::string_view analyzer, IndexRecord record,
                      bool stored, bool fast = false) {
  return FieldEntry{std::move(name), FieldType::Text, true, std::string(analyzer),
                    record,          true,            stored, fast};
}

FieldEntry value_field(std::string name, FieldType type, bool stored, bool fast, bool indexed) {
  return FieldEntry{std::move(name), type, indexed, {}, IndexRecord::Basic, false, stored, fast};
}

std::string_view text_analyzer(const field_def::TextTokenizer& tokenizer) {
  return std::visit(
      [](const auto& t) -> std::string_view {
        using Tok = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<Tok, field_def::SimpleTokenizer>) return kSimpleAnalyzer;
        if constexpr (std::is_same_v<Tok, field_def::NgramTokenizer>) return kNgramAnalyzer;
        if constexpr (std::is_same_v<Tok, field_def::RawTokenizer>) return kRawAnalyzer;
        if constexpr (std::is_same_v<Tok, field_def::CustomTokenizer>) return t.analyzer;
      },
      tokenizer);
}

// The field a typed definition stands for.
FieldEntry defined_field(const std::string& name, const FieldDef& def) {
  return std::visit(
      [&name](const auto& d) -> FieldEntry {
        using Kind = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<Kind, field_def::Keyword>) {
          if (!d.indexed) return FieldEntry{name, FieldType::Text, false, {}, IndexRecord::Basic,
                                            false, d.stored, d.fast};
          return text_field(name, d.lowercase ? kRawLowerAnalyzer : kRawAnalyzer,
                            IndexRecord::Basic, d.stored, d.fast);
        } else if constexpr (std::is_same_v<Kind, field_def::Text>) {
          return text_field(name, text_analyzer(d.tokenizer),
                            d.positions ? IndexRecord::Positions : IndexRecord::Basic, d.stored);
        } else if constexpr (std::is_same_v<Kind, field_def::Bool>) {
          return value_field(name, FieldType::Bool, d.stored, d.fast, d.indexed);
        } else if constexpr (std::is_same_v<Kind, field_def::I64>) {
          return value_field(name, FieldType::I64, d.stored, d.fast, d.indexed);
        } else {
          return value_field(name, FieldType::Facet, false, false, true);
        }
      },
      def);
}

}  // namespace

Field EngineSchema::add_field(FieldEntry entry) {
  if (entry.name.empty() || entry.name.front() == '-')
    stop(fmt::format("field name '{}' is not a valid field name", entry.name));
  if (find(entry.name)) stop(fmt::format("field '{}' is already in the schema", entry.name));
  fields_.push_back(std::move(entry));
  return Field{static_cast<std::uint32_t>(fields_.size() - 1)};
}

std::optional<Field> EngineSchema::find(std::string_view name) const {
  const auto it = std::find_if(fields_.begin(), fields_.end(),
                               [name](const FieldEntry& f) { return f.name == name; });
  if (it == fields_.end()) return std::nullopt;
  return Field{static_cast<std::uint32_t>(it - fields_.begin())};
}

std::unique_ptr<TokenStream> RawTokenizer::token_stream(std::string_view text) const {
  return std::make_unique<RawTokenStream>(text);
}

std::unique_ptr<Tokenizer> RawTokenizer::clone() const {
  return std::make_unique<RawTokenizer>();
}

AnalyzerRegistry::AnalyzerRegistry() {
  analyzers_.emplace(std::string(kRawAnalyzer), std::make_unique<RawTokenizer>());
}

void AnalyzerRegistry::register_analyzer(std::string_view name,
                                         std::unique_ptr<Tokenizer> analyzer) {
  const std::lock_guard lock(mutex_);
  analyzers_.insert_or_assign(std::string(name), std::move(analyzer));
}

std::unique_ptr<Tokenizer> AnalyzerRegistry::get(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  const auto it = analyzers_.find(name);
  return it == analyzers_.end() ? nullptr : it->second->clone();
}

bool AnalyzerRegistry::contains(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  return analyzers_.contains(name);
}

ClipboardSchema ClipboardSchema::with_typed_defs(
    std::vector<std::pair<std::string, FieldDef>> defs) && {
  for (auto& [name, def] : defs) {
    const bool defined = std::any_of(extra_defs.begin(), extra_defs.end(),
                                     [&name](const auto& d) { return d.first == name; });
    if (defined) stop(fmt::format("with_typed_defs: duplicate extra field name '{}'", name));
    if (std::find(extra_stored_fields.begin(), extra_stored_fields.end(), name) !=
        extra_stored_fields.end())
      stop(fmt::format(
          "with_typed_defs: '{}' already declared via extra_stored_fields; a name cannot be in "
          "both sections",
          name));
    extra_defs.emplace_back(std::move(name), std::move(def));
  }
  return std::move(*this);
}

const std::array<BuiltinField, 20>& builtin_fields() {
  using enum IndexRecord;
  using F = ClipboardFields;
  // In field-number order: every index numbers its built-in fields the same way.
  static const std::array<BuiltinField, 20> builtin = {{
      {&F::doc_id, text_field("doc_id", kRawAnalyzer, Basic, true)},
      {&F::raw, text_field("raw", kSimpleAnalyzer, Positions, true)},
      {&F::ngrams, text_field("ngrams", kNgramAnalyzer, Positions, false)},
      {&F::unigrams, text_field("unigrams", kUnigramAnalyzer, Basic, false)},
      {&F::content_keyword, text_field("content_keyword", kRawAnalyzer, Basic, true)},
      {&F::pinyin, text_field("pinyin", kSimpleAnalyzer, Positions, true)},
      {&F::romaji, text_field("romaji", kSimpleAnalyzer, Positions, true)},
      {&F::alias_raw, text_field("alias_raw", kSimpleLowerAnalyzer, Positions, true)},
      {&F::alias_ngrams, text_field("alias_ngrams", kNgramAnalyzer, Positions, false)},
      {&F::content_type, text_field("content_type", kRawAnalyzer, Basic, true)},
      {&F::collection, text_field("collection", kRawAnalyzer, Basic, true, true)},
      {&F::filename_raw, text_field("filename_raw", kSimpleAnalyzer, Positions, true)},
      {&F::filename_ngrams, text_field("filename_ngrams", kNgramAnalyzer, Positions, false)},
      {&F::title_raw, text_field("title_raw", kSimpleAnalyzer, Positions, true)},
      {&F::title_ngrams, text_field("title_ngrams", kNgramAnalyzer, Positions, false)},
      {&F::title_unigrams, text_field("title_unigrams", kUnigramAnalyzer, Basic, false)},
      {&F::title_pinyin, text_field("title_pinyin", kSimpleAnalyzer, Positions, true)},
      {&F::title_romaji, text_field("title_romaji", kSimpleAnalyzer, Positions, true)},
      {&F::created_at, value_field("created_at", FieldType::I64, true, true, true)},
      {&F::is_favorite, value_field("is_favorite", FieldType::Bool, true, true, true)},
  }};
  return builtin;
}

std::pair<EngineSchema, ClipboardFields> ClipboardSchema::build_schema() const {
  const auto& builtin = builtin_fields();
  EngineSchema s;
  ClipboardFields f;
  for (const auto& field : builtin) f.*field.handle = s.add_field(field.entry);

  for (const auto& name : extra_stored_fields)
    f.extras.insert_or_assign(name, s.add_field(text_field(name, kRawAnalyzer, IndexRecord::Basic, true)));
  for (const auto& [name, def] : extra_defs) {
    if (f.extras.contains(name))
      stop(fmt::format("field '{}' declared in both extra_stored_fields and extra_defs", name));
    f.extras.emplace(name, s.add_field(defined_field(name, def)));
  }
  return {std::move(s), std::move(f)};
}

void ClipboardSchema::register_tokenizers(AnalyzerRegistry& registry) const {
  using effective_tokenizer::simple::SimpleTokenizer;
  registry.register_analyzer(kSimpleAnalyzer, std::make_unique<SimpleTokenizer>());
  registry.register_analyzer(kSimpleLowerAnalyzer,
                             std::make_unique<LowerCaseFilterWrapper>(
                                 std::make_unique<SimpleTokenizer>()));
  const CharNgramSettings settings{min_gram, max_gram, max_chars, max_tokens};
  if (const auto error = effective_tokenizer::ngram::settings_error(settings))
    stop(std::string(*error));
  registry.register_analyzer(
      kNgramAnalyzer,
      std::make_unique<LowerCaseFilterWrapper>(std::make_unique<CharNgramTokenizer>(settings)));
  registry.register_analyzer(
      kUnigramAnalyzer,
      std::make_unique<LowerCaseFilterWrapper>(std::make_unique<NonAsciiFilterWrapper>(
          std::make_unique<CharNgramTokenizer>(CharNgramSettings{1, 1, 2000, 5000}))));
  registry.register_analyzer(kRawLowerAnalyzer, std::make_unique<LowerCaseFilterWrapper>(
                                                    std::make_unique<RawTokenizer>()));
}

std::string ClipboardSchema::version_hash_input() const {
  std::string in = "search-core-extras-v2|";
  in += kBuiltinTag;
  in += "|";
  in += fmt::format("ngram-cfg|{}-{}-{}-{}|", min_gram, max_gram, max_chars, max_tokens);

  auto defs = extra_defs;
  std::stable_sort(defs.begin(), defs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, def] : defs) {
    in += name;
    in += "|";
    field_def::hash_canonical(def, in);
  }
  auto legacy = extra_stored_fields;
  std::stable_sort(legacy.begin(), legacy.end());
  for (const auto& name : legacy) {
    in += "legacy|";
    in += name;
  }
  return in;
}

std::string ClipboardSchema::version() const {
  const std::uint64_t hash =
      base::siphash13(kVersionKey0, kVersionKey1, base::as_bytes(version_hash_input()));
  return fmt::format("v2-{:016x}", hash);
}

}  // namespace vantorel::text::search_core::schema
