#include "components/text/search_core/index_manager/writer.h"

#include <xapian.h>

#include <fmt/format.h>

#include <unordered_set>

#include "components/text/search_core/index_manager/stored.h"
#include "components/text/search_core/index_manager/terms.h"
#include "components/text/search_core/pinyin/pinyin.h"
#include "components/text/search_core/romaji/romaji.h"

namespace vantorel::text::search_core::index_manager::writer {

using effective_tokenizer::Tokenizer;
using schema::FieldEntry;
using schema::FieldType;
using schema::IndexRecord;

struct SearchWriter::State {
  Xapian::WritableDatabase db;
  schema::EngineSchema schema;
  schema::ClipboardFields fields;
  // The analyzer of each indexed text field, by field number (null for other fields).
  std::vector<std::unique_ptr<Tokenizer>> analyzers;
  bool in_transaction = false;

  ~State() {
    if (!in_transaction) return;
    try {
      db.cancel_transaction();
    } catch (const Xapian::Error&) {
      // The database goes away with us; nothing of the transaction was committed.
    }
  }

  void index_text(Xapian::Document& doc, const FieldEntry& entry, schema::Field field,
                  std::string_view text, Xapian::termpos& next_position,
                  std::unordered_set<std::string>& basic_terms) const {
    const Tokenizer* analyzer = analyzers[field.id].get();
    auto stream = analyzer->token_stream(text);
    Xapian::termpos last = next_position;
    while (stream->advance()) {
      const auto& token = stream->token();
      std::string term = field_term(field, token.text);
      if (entry.record == IndexRecord::Positions) {
        const Xapian::termpos position =
            next_position + static_cast<Xapian::termpos>(token.position);
        doc.add_posting(term, position);
        last = std::max(last, position + 1);
      } else if (basic_terms.insert(term).second) {
        // Basic fields record presence only: every term counts once.
        doc.add_term(term, 1);
      }
    }
    // A gap keeps phrases from running from one value of a field into the next.
    next_position = last + 1;
  }

  Xapian::Document build(const Document& document) const {
    Xapian::Document doc;
    std::string data;
    std::vector<Xapian::termpos> next_position(schema.fields().size(), 0);
    std::unordered_set<std::string> basic_terms;
    for (const auto& [field, value] : document.values()) {
      const FieldEntry& entry = schema.entry(field);
      if (entry.stored && entry.type != FieldType::Facet) append_stored(data, field, value);
      if (const auto* text = std::get_if<std::string>(&value)) {
        if (entry.type == FieldType::Facet) {
          // A facet matches its path and every ancestor of it.
          for (std::size_t slash = text->find('/', 1); slash != std::string::npos;
               slash = text->find('/', slash + 1)) {
            doc.add_boolean_term(field_term(field, std::string_view(*text).substr(0, slash)));
          }
          doc.add_boolean_term(field_term(field, *text));
          continue;
        }
        if (entry.indexed) {
          index_text(doc, entry, field, *text, next_position[field.id], basic_terms);
        }
        if (entry.fast) doc.add_value(field.id, *text);
      } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (entry.indexed) doc.add_boolean_term(i64_term(field, *number));
        if (entry.fast) doc.add_value(field.id, encode_i64_value(*number));
      } else {
        const bool flag = std::get<bool>(value);
        if (entry.indexed) doc.add_boolean_term(bool_term(field, flag));
        if (entry.fast) doc.add_value(field.id, flag ? std::string(1, '\1') : std::string(1, '\0'));
      }
    }
    doc.set_data(data);
    return doc;
  }
};

SearchWriter::SearchWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
SearchWriter::SearchWriter(SearchWriter&&) noexcept = default;
SearchWriter& SearchWriter::operator=(SearchWriter&&) noexcept = default;
SearchWriter::~SearchWriter() = default;

std::expected<SearchWriter, SearchError> SearchWriter::with_buffer_size(
    const Index& index, schema::ClipboardFields fields, std::size_t memory_budget) {
  // One indexing thread: the budget must suit a single thread.
  if (memory_budget < kMinBudgetPerThread || memory_budget > kMaxBudgetPerThread) {
    return std::unexpected(SearchError::index_engine(
        fmt::format("the memory budget of {} bytes is outside {}..{} bytes", memory_budget,
                    kMinBudgetPerThread, kMaxBudgetPerThread)));
  }
  auto state = std::make_unique<State>();
  state->schema = index.schema();
  state->fields = std::move(fields);
  for (const FieldEntry& entry : state->schema.fields()) {
    std::unique_ptr<Tokenizer> analyzer;
    if (entry.type == FieldType::Text && entry.indexed) {
      analyzer = index.tokenizers().get(entry.analyzer);
      if (!analyzer) {
        return std::unexpected(SearchError::index_engine(fmt::format(
            "the analyzer '{}' of field '{}' is not registered", entry.analyzer, entry.name)));
      }
    }
    state->analyzers.push_back(std::move(analyzer));
  }
  try {
    state->db = Xapian::WritableDatabase(index.directory().string(),
                                         Xapian::DB_OPEN | Xapian::DB_BACKEND_GLASS);
    state->db.begin_transaction(true);
    state->in_transaction = true;
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  return SearchWriter(std::move(state));
}

Document document_of(const indexable::Indexable& item, const schema::ClipboardFields& f) {
  Document doc;
  doc.add_text(f.doc_id, item.doc_id());
  const std::string text = item.text();
  for (schema::Field field : {f.raw, f.ngrams, f.unigrams, f.content_keyword}) {
    doc.add_text(field, text);
  }
  doc.add_i64(f.created_at, item.created_at());
  doc.add_bool(f.is_favorite, item.is_favorite());
  if (auto pinyin = pinyin::to_pinyin_syllables(text)) doc.add_text(f.pinyin, std::move(*pinyin));
  if (auto romaji = romaji::to_romaji_syllables(text)) doc.add_text(f.romaji, std::move(*romaji));
  if (auto alias = item.alias()) {
    doc.add_text(f.alias_raw, *alias);
    doc.add_text(f.alias_ngrams, std::move(*alias));
  }
  if (auto filename = item.filename()) {
    doc.add_text(f.filename_raw, *filename);
    doc.add_text(f.filename_ngrams, std::move(*filename));
  }
  if (auto title = item.title()) {
    for (schema::Field field : {f.title_raw, f.title_ngrams, f.title_unigrams}) {
      doc.add_text(field, *title);
    }
    if (auto pinyin = pinyin::to_pinyin_syllables(*title)) {
      doc.add_text(f.title_pinyin, std::move(*pinyin));
    }
    if (auto romaji = romaji::to_romaji_syllables(*title)) {
      doc.add_text(f.title_romaji, std::move(*romaji));
    }
  }
  extra_writer::ExtraWriter extras(f.extras);
  item.extras(extras);
  std::move(extras).flush(doc);
  return doc;
}

std::expected<void, SearchError> SearchWriter::add_doc(const indexable::Indexable& item) {
  return add_document(document_of(item, state_->fields));
}

std::expected<void, SearchError> SearchWriter::add_document(const Document& document) {
  try {
    state_->db.add_document(state_->build(document));
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  return {};
}

void SearchWriter::delete_clip(std::string_view id) {
  try {
    state_->db.delete_document(field_term(state_->fields.doc_id, id));
  } catch (const Xapian::Error&) {
    // A deletion matching nothing is no error; any other failure surfaces at commit.
  }
}

std::expected<void, SearchError> SearchWriter::delete_all_documents() {
  try {
    // Collected first: deleting while walking the list would move the walk's ground.
    std::vector<Xapian::docid> ids;
    for (auto it = state_->db.postlist_begin(""); it != state_->db.postlist_end(""); ++it) {
      ids.push_back(*it);
    }
    for (const Xapian::docid id : ids) state_->db.delete_document(id);
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  return {};
}

std::expected<void, SearchError> SearchWriter::commit() {
  try {
    if (state_->in_transaction) {
      state_->in_transaction = false;
      state_->db.commit_transaction();
    }
    state_->db.begin_transaction(true);
    state_->in_transaction = true;
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  return {};
}

extra_writer::ExtraWriter SearchWriter::make_extra_writer() const {
  return extra_writer::ExtraWriter(state_->fields.extras);
}

const schema::ClipboardFields& SearchWriter::fields() const { return state_->fields; }

}  // namespace vantorel::text::search_core::index_manager::writer
