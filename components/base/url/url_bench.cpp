// Parses per second for the URLs the app meets most: links copied from browsers, deep links,
// cloud endpoints, relative references and the occasional internationalised domain.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "components/base/url/url.h"

namespace {

using vantorel::base::Url;

const std::vector<std::string> kTypical = {
    "https://www.example.com/",
    "https://github.com/owner/repo/blob/main/src/file.cpp#L120",
    "https://www.google.com/search?q=clipboard+manager&hl=en&source=hp",
    "http://user:secret@intranet.local:8080/wiki/Main_Page",
    "vantorel:install?id=com.example.plugin&version=1.2.3",
    "vantorel://open/clip?id=42",
    "https://s3.eu-central-1.amazonaws.com/bucket/key%20with%20spaces.txt",
    "https://dav.example.org/remote.php/dav/files/me/Vantorel/",
    "mailto:someone@example.com?subject=Hello%20there",
    "file:///Users/me/Documents/report.pdf",
    "http://127.0.0.1:3000/api/v1/items?limit=50&offset=100",
    "https://[2001:db8::1]:8443/status",
    "  https://example.com/path/with/../dots/./here?x=1  ",
    "https://münchen.de/stadtplan",
};

void BM_ParseTypicalUrls(benchmark::State& state) {
  std::size_t bytes = 0;
  for (const auto& u : kTypical) bytes += u.size();
  for (auto _ : state) {
    for (const auto& u : kTypical) benchmark::DoNotOptimize(Url::parse(u));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kTypical.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ParseTypicalUrls);

void BM_ResolveRelative(benchmark::State& state) {
  const Url base = *Url::parse("https://example.com/docs/guide/intro.html?lang=en");
  const std::vector<std::string> refs = {"../api/index.html", "chapter2.html#top", "?lang=de",
                                         "/static/app.css", "//cdn.example.net/lib.js"};
  for (auto _ : state) {
    for (const auto& r : refs) benchmark::DoNotOptimize(Url::parse(r, &base));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(refs.size()));
}
BENCHMARK(BM_ResolveRelative);

void BM_ParseIdnaHost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Url::parse("https://bücher.example.de/katalog"));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseIdnaHost);

// A host of many two-byte "é." labels: the case whose IDNA cost grows with the square of the
// label count. Up to the IDNA limit it is processed; far beyond it, it is refused by its length.
void BM_ParseLongIdnaHost(benchmark::State& state) {
  std::string host;
  while (host.size() + 3 <= static_cast<std::size_t>(state.range(0))) host += "\xC3\xA9.";
  const std::string url = "https://" + host + "a/";
  for (auto _ : state) benchmark::DoNotOptimize(Url::parse(url));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(url.size()));
}
BENCHMARK(BM_ParseLongIdnaHost)->Arg(256)->Arg(4000)->Arg(1900000);

}  // namespace
