// Lookup costs of the static type tables.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "components/pasteboard/uniform_type_identifiers.h"
#include "components/pasteboard/universal_type.h"

namespace vantorel::pasteboard {
namespace {

using uniform_type_identifiers::UTType;

// A mix of hits in both tables, misses, and keys that need the lower-case retry.
constexpr std::array<std::string_view, 8> kIdentifiers = {"public.utf8-plain-text",
                                                          "public.png",
                                                          "com.adobe.pdf",
                                                          "org.webmproject.webp",
                                                          "Public.PNG",
                                                          "dyn.ah62d4rv4ge80c",
                                                          "com.apple.iWork.Pages.pages",
                                                          "org.chromium.web-custom-data"};

void BM_FromIdentifier(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UTType::from_identifier(kIdentifiers[i++ % kIdentifiers.size()]));
  }
}
BENCHMARK(BM_FromIdentifier);

constexpr std::array<std::string_view, 8> kExtensions = {"png", "JPG",  "pdf",   "md",
                                                         "key", "woff", "xyzzy", "plist"};

void BM_FromFilenameExtension(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        UTType::from_filename_extension(kExtensions[i++ % kExtensions.size()]));
  }
}
BENCHMARK(BM_FromFilenameExtension);

void BM_IsConforms(benchmark::State& state) {
  const UTType& text = *UTType::from_identifier("public.utf8-plain-text");
  const UTType& content = *UTType::from_identifier("public.content");
  const UTType& image = *UTType::from_identifier("public.image");
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UTType::is_conforms(text, (flip = !flip) ? content : image));
  }
}
BENCHMARK(BM_IsConforms);

void BM_LookupMimeType(benchmark::State& state) {
  constexpr std::array<std::string_view, 4> kMimeTypes = {"audio/mpeg", "TEXT/PLAIN",
                                                          "application/pdf", "x-unknown/none"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(universal_type::lookup_single(universal_type::BY_MIME_TYPE,
                                                           kMimeTypes[i++ % kMimeTypes.size()]));
  }
}
BENCHMARK(BM_LookupMimeType);

}  // namespace
}  // namespace vantorel::pasteboard
