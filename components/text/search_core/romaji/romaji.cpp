#include "components/text/search_core/romaji/romaji.h"

#include <algorithm>
#include <array>

#include "components/base/text/normalize.h"
#include "components/base/text/utf8.h"
#include "components/text/search_core/syllable_cut.h"

namespace vantorel::text::search_core::romaji {

namespace {

using base::text::append_utf8;
using base::text::decode_utf8;
using base::text::is_white_space;

constexpr char32_t kMiddleDot = U'\u30fb';
constexpr char32_t kProlonged = U'\u30fc';
constexpr char32_t kSmallKe = U'\u30f6';
constexpr char32_t kSmallTsu = U'\u3063';
constexpr char32_t kSmallTsuKatakana = U'\u30c3';
constexpr char32_t kSyllabicN = U'\u3093';

// The longest syllable a query is cut into, in letters.
constexpr std::size_t kLongestCut = 5;

bool is_japanese(char32_t c) {
  return c == U'\u3005' || (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

bool is_numeral(char32_t c) {
  if (c >= U'0' && c <= U'9') return true;
  switch (c) {
    case U'\u3007': case U'\u4e00': case U'\u4e8c': case U'\u4e09': case U'\u56db':
    case U'\u4e94': case U'\u516d': case U'\u4e03': case U'\u516b': case U'\u4e5d':
    case U'\u5341': case U'\u767e': case U'\u5343': case U'\u4e07':
      return true;
    default:
      return false;
  }
}

// Hepburn romaji of the hiragana U+3041 to U+3096, small ones read like the full-size ones.
constexpr std::array<std::string_view, 0x3097 - 0x3041> kSyllables = {
    "a",  "a",  "i",  "i",  "u",  "u",  "e",  "e",  "o",  "o",             // ぁ to お
    "ka", "ga", "ki", "gi", "ku", "gu", "ke", "ge", "ko", "go",            // か to ご
    "sa", "za", "shi", "ji", "su", "zu", "se", "ze", "so", "zo",          // さ to ぞ
    "ta", "da", "chi", "ji", "tsu", "tsu", "zu", "te", "de", "to", "do",  // た to ど
    "na", "ni", "nu", "ne", "no",                                         // な to の
    "ha", "ba", "pa", "hi", "bi", "pi", "fu", "bu", "pu",                 // は to ぷ
    "he", "be", "pe", "ho", "bo", "po",                                   // へ to ぽ
    "ma", "mi", "mu", "me", "mo",                                         // ま to も
    "ya", "ya", "yu", "yu", "yo", "yo",                                   // ゃ to よ
    "ra", "ri", "ru", "re", "ro",                                         // ら to ろ
    "wa", "wa", "i",  "e",  "wo", "n",  "vu", "ka", "ke",                 // ゎ to ゖ
};

std::string_view single_syllable(char32_t c) { return kSyllables[c - 0x3041]; }

// The romaji of `first` followed by `second` when the two make one syllable.
std::optional<std::string> combined_syllable(char32_t first, char32_t second) {
  const auto small_y = [&]() -> std::optional<char> {
    switch (second) {
      case U'\u3083': return 'a';
      case U'\u3085': return 'u';
      case U'\u3087': return 'o';
      default: return std::nullopt;
    }
  }();
  if (small_y) {
    std::string_view stem;
    switch (first) {
      case U'き': stem = "ky"; break;
      case U'ぎ': stem = "gy"; break;
      case U'し': stem = "sh"; break;
      case U'じ': case U'ぢ': stem = "j"; break;
      case U'ち': stem = "ch"; break;
      case U'に': stem = "ny"; break;
      case U'ひ': stem = "hy"; break;
      case U'び': stem = "by"; break;
      case U'ぴ': stem = "py"; break;
      case U'み': stem = "my"; break;
      case U'り': stem = "ry"; break;
      default: return std::nullopt;
    }
    return std::string(stem) + *small_y;
  }
  const auto small_vowel = [&]() -> std::optional<char> {
    switch (second) {
      case U'ぁ': return 'a';
      case U'ぃ': return 'i';
      case U'ぇ': return 'e';
      case U'ぉ': return 'o';
      default: return std::nullopt;
    }
  }();
  if (!small_vowel) return std::nullopt;
  if (first == U'ふ') return std::string("f") + *small_vowel;
  if (first == U'ゔ') return std::string("v") + *small_vowel;
  if (first == U'で' && second == U'ぃ') return std::string("di");
  if (first == U'ち' && second == U'ぇ') return std::string("che");
  return std::nullopt;
}

// The text as code points with katakana folded to hiragana (ヷ to ヺ as ゔ and a small vowel).
std::u32string fold_to_hiragana(std::string_view text) {
  std::u32string folded;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = decode_utf8(text, pos);
    pos += step.length;
    const char32_t c = step.scalar;
    if (c >= 0x30F7 && c <= 0x30FA) {
      static constexpr std::array<char32_t, 4> kVowels = {U'ぁ', U'ぃ', U'ぇ', U'ぉ'};
      folded.push_back(U'ゔ');
      folded.push_back(kVowels[c - 0x30F7]);
    } else if (c >= 0x30A1 && c <= 0x30F6) {
      folded.push_back(c - 0x60);
    } else {
      folded.push_back(c);
    }
  }
  return folded;
}

// The last character of `out`, or nullopt when it is empty.
std::optional<std::string> last_character(const std::string& out) {
  if (out.empty()) return std::nullopt;
  std::size_t start = out.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
  return out.substr(start);
}

// How a piece of a run came about; pieces of the same kana kind merge.
enum class Kind { None, Dictionary, Unmatched, Hiragana, Katakana };

bool ends_with_small_tsu(std::string_view piece) {
  const auto last = last_character(std::string(piece));
  if (!last) return false;
  const char32_t c = decode_utf8(*last, 0).scalar;
  return c == kSmallTsu || c == kSmallTsuKatakana;
}

// Reads one run (`text` from `start` to `end`, all Japanese characters) into its segments.
std::vector<std::string> read_run(std::string_view text, std::size_t start, std::size_t end,
                                  bool after_numeral) {
  std::vector<std::string> pieces;
  Kind previous = Kind::None;
  const auto place = [&](std::string piece, Kind kind) {
    if (!pieces.empty() && ends_with_small_tsu(pieces.back())) {
      pieces.back() += piece;
    } else if (previous != Kind::None && previous == kind && kind != Kind::Dictionary) {
      pieces.back() += piece;
    } else {
      pieces.push_back(std::move(piece));
    }
    previous = kind;
  };

  std::size_t pos = start;
  while (pos < end) {
    const auto step = decode_utf8(text, pos);
    const char32_t c = step.scalar;
    const std::string_view character = text.substr(pos, step.length);
    std::size_t consumed = step.length;
    if (c == kMiddleDot) {
      pieces.emplace_back();
      previous = Kind::None;
      after_numeral = false;
      pos += consumed;
      continue;
    }
    if (c >= 0x3040 && c <= 0x30FF && c != kSmallKe) {
      Kind kind = c < 0x30A0 ? Kind::Hiragana : Kind::Katakana;
      if (c == kProlonged) {
        kind = (previous == Kind::Hiragana || previous == Kind::Katakana) ? previous
                                                                           : Kind::Katakana;
      }
      place(std::string(character), kind);
    } else if (c >= 0x31F0 && c <= 0x31FF) {
      place(std::string(character), Kind::Katakana);
    } else {
      const std::string_view lookup =
          after_numeral && is_numeral(c) ? character : text.substr(pos, end - pos);
      const Readings& table = readings();
      auto found = table.longest(lookup, LookupContext::Plain);
      std::optional<std::pair<std::size_t, std::string>> contextual;
      if (after_numeral) {
        contextual = table.longest(lookup, LookupContext::AfterNumeral);
      } else if (previous == Kind::Dictionary) {
        contextual = table.longest(lookup, LookupContext::AfterWord);
      }
      if (contextual && (!found || contextual->first >= found->first)) found = contextual;
      if (found) {
        consumed = found->first;
        place(std::move(found->second), Kind::Dictionary);
      } else if (c == kSmallKe) {
        place(std::string(character), Kind::Katakana);
      } else {
        place(std::string(character), Kind::Unmatched);
      }
    }
    // The flag follows the last character of what this step consumed.
    std::size_t last = pos + consumed - 1;
    while (last > pos && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    after_numeral = is_numeral(decode_utf8(text, last).scalar);
    pos += consumed;
  }

  std::vector<std::string> segments;
  for (const auto& piece : pieces) {
    if (!piece.empty()) segments.push_back(kana_to_romaji(piece));
  }
  return segments;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

}  // namespace

std::vector<JapaneseRun> japanese_runs(std::string_view text) {
  std::vector<JapaneseRun> runs;
  std::optional<char32_t> before;  // the character just before the current position
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto step = decode_utf8(text, pos);
    if (!step.valid || !is_japanese(step.scalar)) {
      before = step.scalar;
      pos += step.length;
      continue;
    }
    const std::size_t start = pos;
    while (pos < text.size()) {
      step = decode_utf8(text, pos);
      if (!step.valid || !is_japanese(step.scalar)) break;
      pos += step.length;
    }
    const bool after_numeral = before && is_numeral(*before);
    runs.push_back(JapaneseRun{read_run(text, start, pos, after_numeral), start, pos});
  }
  return runs;
}

std::string kana_to_romaji(std::string_view text) {
  const std::u32string folded = fold_to_hiragana(text);
  std::string out;
  bool pending_tsu = false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char32_t c = folded[i];
    if (c == kSmallTsu) {
      if (pending_tsu) out += "tsu";
      pending_tsu = true;
    } else if (c == kProlonged) {
      if (pending_tsu) {
        out += "tsu";
        pending_tsu = false;
      }
      const auto last = last_character(out);
      out += last ? *last : std::string("-");
    } else if (c >= 0x3041 && c <= 0x3096) {
      std::string syllable;
      if (i + 1 < folded.size()) {
        if (auto combined = combined_syllable(c, folded[i + 1])) {
          syllable = std::move(*combined);
          ++i;
        }
      }
      if (syllable.empty()) syllable = single_syllable(c);
      if (pending_tsu) {
        const char first = syllable.front();
        if (std::string_view("bdfghjkprstvyz").find(first) != std::string_view::npos) {
          out += first;
        } else if (first == 'c') {
          out += 't';
        } else {
          out += "tsu";
        }
        pending_tsu = false;
      }
      out += syllable;
      if (c == kSyllabicN && i + 1 < folded.size()) {
        const char32_t next = folded[i + 1];
        if (next == U'あ' || next == U'い' || next == U'う' || next == U'え' || next == U'お') {
          out += '\'';
        }
      }
    } else {
      if (pending_tsu) {
        out += "tsu";
        pending_tsu = false;
      }
      append_utf8(out, c);
    }
  }
  if (pending_tsu) out += "tsu";
  return out;
}

const std::unordered_set<std::string>& mora_set() {
  static const auto set = [] {
    std::unordered_set<std::string> members;
    const auto offer = [&](std::u32string_view kana) {
      std::string utf8;
      for (const char32_t c : kana) append_utf8(utf8, c);
      std::string romaji = kana_to_romaji(utf8);
      if (romaji.empty()) return;
      for (const char ch : romaji) {
        if (static_cast<unsigned char>(ch) >= 0x80) return;
      }
      members.insert(std::move(romaji));
    };
    for (char32_t c = 0x3041; c <= 0x3096; ++c) offer(std::u32string(1, c));
    static constexpr std::u32string_view kBases = U"きしちにひみりぎじぢびぴ";
    static constexpr std::u32string_view kSmallY = U"ゃゅょ";
    for (const char32_t stem : kBases) {
      for (const char32_t small : kSmallY) offer(std::u32string{stem, small});
    }
    // A small tsu before the plain, voiced and semi-voiced syllables and the combinations with
    // small ya, yu, yo: the doubled consonants of a query.
    static constexpr std::u32string_view kDoubled =
        U"かきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわを"
        U"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ";
    for (const char32_t c : kDoubled) offer(std::u32string{kSmallTsu, c});
    for (const char32_t stem : kBases) {
      for (const char32_t small : kSmallY) offer(std::u32string{kSmallTsu, stem, small});
    }
    return members;
  }();
  return set;
}

std::optional<std::vector<std::string>> segment_romaji(std::string_view text) {
  const auto& members = mora_set();
  return cut_syllables(text, kLongestCut, [&members](std::string_view piece) {
    return members.contains(std::string(piece));
  });
}

void push_separated(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  if (!out.empty()) {
    const auto last = last_character(out);
    const bool out_space = is_white_space(decode_utf8(*last, 0).scalar);
    const bool piece_space = is_white_space(decode_utf8(piece, 0).scalar);
    if (!out_space && !piece_space) out += ' ';
  }
  out += piece;
}

void push_verbatim(std::string_view source, std::size_t from, std::size_t to, std::string& out,
                   std::vector<TranslitSpan>& spans) {
  std::size_t pos = from;
  while (pos < to) {
    const auto step = decode_utf8(source, pos);
    const std::size_t length = std::min(step.length, to - pos);
    const std::size_t written = out.size();
    out.append(source.substr(pos, length));
    spans.push_back(TranslitSpan{written, out.size(), pos, pos + length});
    pos += length;
  }
}

std::optional<std::string> to_romaji_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string normalized = base::text::to_nfkc(text);
  const std::string_view view(normalized);
  std::string out;
  std::size_t previous_end = 0;
  for (const auto& run : japanese_runs(view)) {
    push_separated(out, view.substr(previous_end, run.start - previous_end));
    push_separated(out, joined(run.segments, " "));
    previous_end = run.end;
  }
  push_separated(out, view.substr(previous_end));
  if (out == text) return std::nullopt;
  return out;
}

std::optional<std::string> to_romaji_syllables(std::string_view text) {
  const auto romaji = to_romaji_text(text);
  if (!romaji) return std::nullopt;
  std::vector<std::string> items;
  const std::string_view view(*romaji);
  std::size_t pos = 0;
  std::size_t word_start = 0;
  const auto end_word = [&](std::size_t word_end) {
    if (word_end == word_start) return;
    const std::string_view word = view.substr(word_start, word_end - word_start);
    if (auto syllables = segment_romaji(word)) {
      for (auto& syllable : *syllables) items.push_back(std::move(syllable));
    } else {
      items.emplace_back(word);
    }
  };
  while (pos < view.size()) {
    const auto step = decode_utf8(view, pos);
    if (step.valid && is_white_space(step.scalar)) {
      end_word(pos);
      word_start = pos + step.length;
    }
    pos += step.length;
  }
  end_word(view.size());
  if (items.empty()) return std::nullopt;
  return joined(items, " ");
}

std::optional<std::pair<std::string, std::vector<TranslitSpan>>> to_romaji_text_with_offsets(
    std::string_view text) {
  const auto runs = japanese_runs(text);
  if (runs.empty()) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 2);
  std::vector<TranslitSpan> spans;
  std::size_t previous_end = 0;
  for (const auto& run : runs) {
    push_verbatim(text, previous_end, run.start, out, spans);
    const std::string romaji = joined(run.segments, "");
    if (!romaji.empty()) {
      const std::size_t written = out.size();
      out += romaji;
      spans.push_back(TranslitSpan{written, out.size(), run.start, run.end});
    }
    previous_end = run.end;
  }
  push_verbatim(text, previous_end, text.size(), out, spans);
  return std::pair{std::move(out), std::move(spans)};
}

}  // namespace vantorel::text::search_core::romaji
