#include "components/foundation/logging/redaction.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

#include "components/base/text/utf8.h"

namespace vantorel::foundation::logging {

namespace {

// A URL keeps its scheme (group 1) and host (group 2). Credentials written into the URL
// ("user:password@") are dropped with the path and query: they are the most sensitive part.
constexpr std::string_view kUrlPattern =
    R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://)(?:[^/\s"'<>?#]*@)?([^/\s"'<>?#]+)[^\s"'<>]*)";
constexpr std::string_view kUnixPathPattern = R"((^|[\s"'(=])/(?:[^\s"'/]+/)+[^\s"'/)]*)";
constexpr std::string_view kWindowsPathPattern = R"(\b[A-Za-z]:\\(?:[^\s"'\\]+\\)*[^\s"'\\)]*)";

// The patterns use \s only inside character classes; it is spelled out as the Unicode
// White_Space set, so what counts as white space does not depend on the regex library's tables.
std::string spell_out_white_space(std::string_view pattern) {
  constexpr std::string_view kWhiteSpace =
      R"(\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
  std::string out;
  for (std::size_t pos = 0; pos < pattern.size(); ++pos) {
    if (pattern[pos] == '\\' && pos + 1 < pattern.size()) {
      if (pattern[pos + 1] == 's') {
        out += kWhiteSpace;
      } else {
        out += pattern.substr(pos, 2);
      }
      ++pos;
    } else {
      out += pattern[pos];
    }
  }
  return out;
}

// What an error text becomes if the regex library fails on it: better no detail than a leak.
constexpr std::string_view kUnredactable = "<redacted>";

// A compiled pattern and its replacement, shared by all threads (PCRE2 code is read-only once
// compiled; each substitution uses match data of its own).
class Substitution {
 public:
  Substitution(std::string_view pattern, std::string_view replacement) : replacement_(replacement) {
    const std::string spelled = spell_out_white_space(pattern);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spelled.data()), spelled.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (code_ == nullptr) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      std::fprintf(stderr, "redaction pattern does not compile at %zu: %s\n",
                   static_cast<std::size_t>(offset), reinterpret_cast<const char*>(message));
      std::abort();
    }
    // Without JIT support the interpreter runs the same pattern; nothing else changes.
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  }

  // Replaces every match; nullopt when the library reports a failure.
  std::optional<std::string> apply(std::string_view subject) const {
    std::string out(subject.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      PCRE2_SIZE length = out.size();
      const int rc = pcre2_substitute(
          code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
          PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
          reinterpret_cast<PCRE2_SPTR>(replacement_.data()), replacement_.size(),
          reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
      if (rc >= 0) {
        out.resize(length);
        return out;
      }
      if (rc != PCRE2_ERROR_NOMEMORY) return std::nullopt;
      out.resize(length);  // the length the result needs, with room for the terminator
    }
    return std::nullopt;
  }

 private:
  pcre2_code* code_ = nullptr;
  std::string_view replacement_;
};

// Built on first use and never destroyed, so threads that log during exit still find them.
const Substitution& url_substitution() {
  static const auto* s = new Substitution(kUrlPattern, "${1}${2}/\u2026");
  return *s;
}
const Substitution& unix_path_substitution() {
  static const auto* s = new Substitution(kUnixPathPattern, "${1}<path>");
  return *s;
}
const Substitution& windows_path_substitution() {
  static const auto* s = new Substitution(kWindowsPathPattern, "<path>");
  return *s;
}

}  // namespace

std::string redact_error_text(std::string_view text) {
  std::string current(text);
  for (const auto* substitution :
       {&url_substitution(), &unix_path_substitution(), &windows_path_substitution()}) {
    auto replaced = substitution->apply(current);
    if (!replaced) return std::string(kUnredactable);
    current = std::move(*replaced);
  }
  if (base::text::count_chars(current) > kErrorTextMaxChars) {
    current.resize(base::text::byte_length_of_chars(current, kErrorTextMaxChars));
    current += "\u2026";
  }
  return current;
}

}  // namespace vantorel::foundation::logging
