#include "components/base/text/normalize.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace vantorel::base::text {

namespace {

std::string normalize_with(const icu::Normalizer2* form, UErrorCode status, std::string_view utf8) {
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  if (U_FAILURE(status)) return std::string(utf8);
  const icu::UnicodeString normalized = form->normalize(source, status);
  std::string out;
  (U_SUCCESS(status) ? normalized : source).toUTF8String(out);
  return out;
}

}  // namespace

std::string to_nfc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  return normalize_with(nfc, status, utf8);
}

std::string to_nfkc(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  return normalize_with(nfkc, status, utf8);
}

}  // namespace vantorel::base::text
