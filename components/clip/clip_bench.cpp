// Throughput of the clip model's hot paths: JSON encode and decode of a ten-item clip, and the
// content id of a 1 MiB clip.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "components/clip/clip_json.h"

namespace vantorel::clip {
namespace {

ClipContent ten_items() {
  ClipContent content;
  content.change_time = EpochMillis::from_unsigned(1'700'000'000'000);
  content.change_count = 42;
  for (int i = 0; i < 10; ++i) {
    std::string text;
    for (int k = 0; k < 2048; ++k) text += static_cast<char>('a' + (i * 31 + k) % 26);
    ClipItem item;
    item.entries.push_back(
        ClipEntry{ClipData{ClipDescriptor("public.utf8-plain-text"),
                           ClipDataStorage::from_bytes(ClipBytes::from_text(text))}});
    item.entries.push_back(ClipEntry{
        ClipData{ClipDescriptor("public.html"),
                 ClipDataStorage::from_bytes(ClipBytes::from_text("<p>" + text + "</p>"))}});
    content.items.push_back(std::move(item));
  }
  return content;
}

void BM_EncodeClip10Items(benchmark::State& state) {
  Clip clip;
  clip.content = ten_items();
  clip.source.app = ClipApp{ClipMacOSApp::create("Notes", "com.apple.Notes"), std::nullopt};
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    write_json(out, clip);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeClip10Items);

void BM_DecodeContent10ItemsFromText(benchmark::State& state) {
  const std::string text = to_json(ten_items());
  for (auto _ : state) {
    auto content = from_json_text<ClipContent>(text);
    benchmark::DoNotOptimize(content);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeContent10ItemsFromText);

void BM_DecodeContent10ItemsFromDocument(benchmark::State& state) {
  const std::string text = to_json(ten_items());
  const auto document = nlohmann::json::parse(text);
  for (auto _ : state) {
    auto content = from_json_document<ClipContent>(document);
    benchmark::DoNotOptimize(content);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeContent10ItemsFromDocument);

void BM_ContentId1MiB(benchmark::State& state) {
  base::Bytes bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131);
  ClipItem item;
  item.entries.push_back(ClipEntry{ClipData{
      ClipDescriptor("public.png"), ClipDataStorage::from_bytes(ClipBytes(std::move(bytes)))}});
  const ClipContent content = ClipContent::from_single_item(std::move(item));
  for (auto _ : state) {
    auto id = content.content_id();
    benchmark::DoNotOptimize(id);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_ContentId1MiB);

}  // namespace
}  // namespace vantorel::clip
