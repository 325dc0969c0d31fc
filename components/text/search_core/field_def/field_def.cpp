#include "components/text/search_core/field_def/field_def.h"

#include <type_traits>

namespace vantorel::text::search_core::field_def {
namespace {

void flag(std::string& out, char letter, bool set) {
  out += set ? letter : '_';
  out += '|';
}

}  // namespace

void hash_canonical(const FieldDef& def, std::string& hash_input) {
  std::string& out = hash_input;
  std::visit(
      [&out](const auto& d) {
        using Kind = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<Kind, Keyword>) {
          out += "Keyword|";
          flag(out, 'L', d.lowercase);
          flag(out, 'M', d.flag_m);
          flag(out, 'S', d.stored);
          flag(out, 'F', d.fast);
          flag(out, 'I', d.indexed);
        } else if constexpr (std::is_same_v<Kind, Text>) {
          out += "Text|";
          std::visit(
              [&out](const auto& t) {
                using Tok = std::decay_t<decltype(t)>;
                if constexpr (std::is_same_v<Tok, SimpleTokenizer>) {
                  out += "simple|";
                } else if constexpr (std::is_same_v<Tok, NgramTokenizer>) {
                  out += "ngram-" + std::to_string(t.min_gram) + "-" + std::to_string(t.max_gram) +
                         "|";
                } else if constexpr (std::is_same_v<Tok, RawTokenizer>) {
                  out += "raw|";
                } else {
                  out += "custom|" + t.analyzer + "|";
                }
              },
              d.tokenizer);
          flag(out, 'L', d.lowercase);
          flag(out, 'M', d.flag_m);
          flag(out, 'S', d.stored);
          flag(out, 'P', d.positions);
        } else if constexpr (std::is_same_v<Kind, Bool>) {
          out += "Bool|";
          flag(out, 'S', d.stored);
          flag(out, 'F', d.fast);
          flag(out, 'I', d.indexed);
        } else if constexpr (std::is_same_v<Kind, I64>) {
          out += "I64|";
          flag(out, 'S', d.stored);
          flag(out, 'F', d.fast);
          flag(out, 'I', d.indexed);
          flag(out, 'T', d.flag_t);
        } else {
          out += "Facet|";
          flag(out, 'S', d.stored);
        }
      },
      def);
}

}  // namespace vantorel::text::search_core::field_def
