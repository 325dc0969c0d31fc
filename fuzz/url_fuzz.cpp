// URL parsing (components/base/url) as browsers do it: the input up to the first NUL byte is the
// URL, the rest (when there is a NUL) its base. Every getter of a parsed URL is read, and its
// serialisation must parse again to itself.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/base/url/url.h"
#include "fuzz/fuzz_check.h"

namespace base = vantorel::base;

namespace {

void read_everything(const base::Url& url) {
  (void)url.href_without_fragment();
  (void)url.protocol();
  (void)url.username();
  (void)url.password();
  (void)url.host();
  (void)url.hostname();
  (void)url.port();
  (void)url.pathname();
  (void)url.search();
  (void)url.hash();
  (void)url.origin();
  (void)url.port_or_default();
  (void)url.path_segments();
  auto params = url.search_params();
  params.sort();
  (void)base::serialize_form_urlencoded(params.pairs());
  auto again = base::Url::parse(url.href());
  FUZZ_CHECK(again && again->href() == url.href(), "a URL's serialisation parses to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  const std::string_view input = all.substr(0, nul);

  if (auto url = base::Url::parse(input)) {
    read_everything(*url);
  } else {
    (void)url.error().to_string();
  }
  if (nul != std::string_view::npos) {
    if (auto url = base::Url::parse(input, all.substr(nul + 1))) read_everything(*url);
  }
  (void)base::parse_form_urlencoded(input);
  return 0;
}
