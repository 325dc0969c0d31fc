#include "components/text/search_core/query/parse.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>

namespace vantorel::text::search_core::query {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_special(char c) { return c == '(' || c == ')' || c == '"' || c == ':'; }

class Parser {
 public:
  Parser(std::string_view text, const schema::EngineSchema& schema,
         const schema::AnalyzerRegistry& analyzers, const std::vector<schema::Field>& defaults)
      : text_(text), schema_(schema), analyzers_(analyzers), defaults_(defaults) {}

  std::expected<Query, ParseError> run() {
    auto query = clauses(0);
    if (!query) return query;
    skip_space();
    if (pos_ < text_.size()) return fail("unbalanced ')'");
    return query;
  }

 private:
  std::unexpected<ParseError> fail(std::string message) const {
    return std::unexpected(ParseError{fmt::format("{} at byte {}", message, pos_)});
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  // The bare word at the cursor (not consumed), up to white space or a special character.
  std::string_view peek_word() const {
    std::size_t end = pos_;
    while (end < text_.size() && !is_space(text_[end]) && !is_special(text_[end])) ++end;
    return text_.substr(pos_, end - pos_);
  }

  bool take_keyword(std::string_view keyword) {
    if (peek_word() != keyword) return false;
    pos_ += keyword.size();
    return true;
  }

  // Clauses until the end of the text or a ")" (not consumed).
  std::expected<Query, ParseError> clauses(std::size_t depth) {
    if (depth > kMaxQueryDepth) return fail("parentheses nested too deeply");
    std::vector<OccurClause> out;
    bool join_must = false;  // the last separator was AND
    std::optional<std::string_view> dangling;  // AND or OR waiting for its right-hand clause
    for (;;) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] == ')') break;
      if (take_keyword("AND")) {
        if (out.empty()) return fail("AND without a clause before it");
        if (out.back().occur == Occur::Should) out.back().occur = Occur::Must;
        join_must = true;
        dangling = "AND";
        continue;
      }
      if (take_keyword("OR")) {
        if (out.empty()) return fail("OR without a clause before it");
        join_must = false;
        dangling = "OR";
        continue;
      }
      Occur occur = join_must ? Occur::Must : Occur::Should;
      if (take_keyword("NOT")) {
        occur = Occur::MustNot;
      } else if (text_[pos_] == '+' || text_[pos_] == '-') {
        occur = text_[pos_] == '+' ? Occur::Must : Occur::MustNot;
        ++pos_;
        if (pos_ >= text_.size() || is_space(text_[pos_]) || text_[pos_] == ')') {
          return fail("an operator without a clause after it");
        }
      }
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] == ')') return fail("NOT without a clause after it");
      auto atom = this->atom(depth);
      if (!atom) return std::unexpected(atom.error());
      if (*atom) out.push_back(OccurClause{occur, std::move(**atom)});
      join_must = false;
      dangling.reset();
    }
    if (dangling) return fail(fmt::format("{} without a clause after it", *dangling));
    if (out.size() == 1 && out.front().occur == Occur::Should) return std::move(out.front().query);
    return Query(BoolClause{std::move(out)});
  }

  // One clause; none when its text gives no token.
  std::expected<std::optional<Query>, ParseError> atom(std::size_t depth) {
    if (text_[pos_] == '(') {
      ++pos_;
      const std::size_t open = pos_;
      auto inner = clauses(depth + 1);
      if (!inner) return std::unexpected(inner.error());
      if (pos_ >= text_.size()) return fail("unbalanced '('");
      if (text_.substr(open, pos_ - open).find_first_not_of(" \t\n\r\f") ==
          std::string_view::npos) {
        return fail("empty parentheses");
      }
      ++pos_;  // ")"
      return std::optional<Query>(std::move(*inner));
    }
    std::optional<schema::Field> field;
    const std::string_view word = peek_word();
    if (!word.empty() && pos_ + word.size() < text_.size() && text_[pos_ + word.size()] == ':') {
      field = schema_.find(word);
      if (!field) return fail(fmt::format("unknown field '{}'", word));
      if (!schema_.entry(*field).indexed) return fail(fmt::format("field '{}' is not indexed", word));
      pos_ += word.size() + 1;
      if (pos_ >= text_.size() || is_space(text_[pos_]) || text_[pos_] == ')') {
        return fail("a field name without a value");
      }
      if (text_[pos_] == '(') {
        return fail("a field name before parentheses");
      }
    }
    std::string_view value;
    bool phrase = false;
    if (text_[pos_] == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) return fail("unbalanced '\"'");
      value = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      phrase = true;
    } else {
      value = peek_word();
      if (value.empty()) return fail(fmt::format("unexpected '{}'", text_[pos_]));
      pos_ += value.size();
    }
    if (!phrase && value == "*" && !field) return std::optional<Query>(Query(MatchAllClause{}));
    if (field) return on_field(*field, value);
    std::vector<Query> per_field;
    for (const schema::Field f : defaults_) {
      auto q = on_field(f, value);
      if (!q) return q;
      if (*q) per_field.push_back(std::move(**q));
    }
    if (per_field.empty()) return std::optional<Query>();
    if (per_field.size() == 1) return std::optional<Query>(std::move(per_field.front()));
    return std::optional<Query>(Query(BooleanClause{std::move(per_field)}));
  }

  std::expected<std::optional<Query>, ParseError> on_field(schema::Field field,
                                                           std::string_view value) const {
    const schema::FieldEntry& entry = schema_.entry(field);
    if (entry.type == schema::FieldType::I64) {
      std::int64_t number = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec != std::errc() || end != value.data() + value.size()) {
        return fail(fmt::format("field '{}' takes an integer", entry.name));
      }
      return std::optional<Query>(Query(TermClause{field, std::to_string(number), false}));
    }
    if (entry.type != schema::FieldType::Text) {
      return std::optional<Query>(Query(TermClause{field, std::string(value), false}));
    }
    auto analyzer = analyzers_.get(entry.analyzer);
    if (!analyzer) return fail(fmt::format("analyzer '{}' is not registered", entry.analyzer));
    auto stream = analyzer->token_stream(value);
    std::vector<std::string> tokens;
    while (stream->advance()) tokens.push_back(stream->token().text);
    if (tokens.empty()) return std::optional<Query>();
    if (tokens.size() == 1) return std::optional<Query>(Query(TermClause{field, tokens.front()}));
    if (entry.record == schema::IndexRecord::Positions) {
      return std::optional<Query>(Query(PhraseClause{field, std::move(tokens)}));
    }
    // Without positions the nearest thing to a phrase is all of its words.
    std::vector<OccurClause> all;
    for (auto& token : tokens) {
      all.push_back(OccurClause{Occur::Must, Query(TermClause{field, std::move(token)})});
    }
    return std::optional<Query>(Query(BoolClause{std::move(all)}));
  }

  std::string_view text_;
  const schema::EngineSchema& schema_;
  const schema::AnalyzerRegistry& analyzers_;
  const std::vector<schema::Field>& defaults_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<Query, ParseError> parse_query(std::string_view text,
                                             const schema::EngineSchema& schema,
                                             const schema::AnalyzerRegistry& analyzers,
                                             const std::vector<schema::Field>& default_fields) {
  return Parser(text, schema, analyzers, default_fields).run();
}

}  // namespace vantorel::text::search_core::query
