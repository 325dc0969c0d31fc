// Throughput of 7z and stream packs, side by side with 7zz on the same data, and the cost of
// saving small text clips as bundles.
//
// A 64 MiB clip of mixed text (compressible like real copied text) is packed at preset 3, the
// preset of a text clip of this size; BM_7zz* run `7zz a`/`7zz x` on the same files with the
// same LZMA2 settings (xz's level 3: 4 MiB dictionary, HC4, nice length 273, depth 48) and the
// same four threads, so the two can be compared in one run.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "components/base/crypto/random.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/pack/sevenz_pack.h"
#include "components/kit/file/pack/vnpack_reader.h"
#include "components/kit/file/pack/vnpack_writer.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kClipBytes = 64 << 20;
constexpr std::uint32_t kPreset = 3;

const fs::path& bench_dir() {
  static const struct Dir {
    fs::path path =
        fs::temp_directory_path() / fmt::format("vantorel-pack-bench-{:016x}", base::random_u64());
    Dir() { fs::create_directories(path); }
    ~Dir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

// A bundle-like directory holding one 64 MiB text file: words drawn from a small vocabulary with
// random numbers, about as compressible as prose or code.
const fs::path& big_clip() {
  static const fs::path dir = [] {
    const fs::path root = bench_dir() / "big.clipbundle";
    fs::create_directories(root / "items");
    std::ofstream out(root / "items" / "text.txt", std::ios::binary);
    static constexpr const char* kWords[] = {"clip",   "history", "search", "paste",
                                             "window", "const",   "return", "value",
                                             "the",    "of",      "and"};
    std::uint64_t state = base::random_u64() | 1;
    std::string chunk;
    std::size_t written = 0;
    while (written < kClipBytes) {
      chunk.clear();
      while (chunk.size() < 65536) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        chunk += kWords[state % std::size(kWords)];
        chunk += (state >> 20) % 7 == 0 ? fmt::format(" {}\n", state % 100000) : " ";
      }
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
    }
    std::ofstream(root / "info.clipsummary") << "{}";
    return root;
  }();
  return dir;
}

int run(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_SevenZPack64MiB(benchmark::State& state) {
  const std::string password = state.range(0) ? "secret" : "";
  const fs::path out = bench_dir() / "ours.7z";
  for (auto _ : state) {
    auto packed = compress_to_path_encrypted(big_clip(), out, password, kPreset);
    if (!packed) state.SkipWithError(packed.error().to_string().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kClipBytes));
  state.counters["ratio"] = static_cast<double>(fs::file_size(out)) / kClipBytes;
}
BENCHMARK(BM_SevenZPack64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SevenZUnpack64MiB(benchmark::State& state) {
  const std::string password = state.range(0) ? "secret" : "";
  const fs::path pack = bench_dir() / "ours-unpack.7z";
  if (!compress_to_path_encrypted(big_clip(), pack, password, kPreset)) {
    state.SkipWithError("pack failed");
    return;
  }
  for (auto _ : state) {
    const fs::path dest = bench_dir() / "ours-out";
    fs::remove_all(dest);
    auto unpacked =
        decompress_smart(pack, dest, password.empty() ? std::nullopt : std::optional(password));
    if (!unpacked) state.SkipWithError(unpacked.error().to_string().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kClipBytes));
}
BENCHMARK(BM_SevenZUnpack64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same data through Debian's 7zz, non-solid, headers encrypted with -p.
constexpr const char* kSameSettings = "-m0=lzma2:d=4m:fb=273:mf=hc4:mc=48:lc=3:lp=0:pb=2";

void BM_7zzPack64MiB(benchmark::State& state) {
  const fs::path out = bench_dir() / "theirs.7z";
  for (auto _ : state) {
    fs::remove(out);
    std::vector<std::string> argv = {"7zz",     "a",      "-t7z",       kSameSettings,
                                     "-ms=off", "-mmt=4", out.string(), big_clip().string() + "/."};
    if (state.range(0)) argv.insert(argv.end(), {"-psecret", "-mhe=on"});
    if (run(argv) != 0) state.SkipWithError("7zz a failed (is Debian's 7zip installed?)");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kClipBytes));
}
BENCHMARK(BM_7zzPack64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_7zzUnpack64MiB(benchmark::State& state) {
  const fs::path pack = bench_dir() / "theirs-unpack.7z";
  fs::remove(pack);
  std::vector<std::string> make = {"7zz",     "a",      "-t7z",        kSameSettings,
                                   "-ms=off", "-mmt=4", pack.string(), big_clip().string() + "/."};
  if (state.range(0)) make.insert(make.end(), {"-psecret", "-mhe=on"});
  if (run(make) != 0) {
    state.SkipWithError("7zz a failed");
    return;
  }
  for (auto _ : state) {
    const fs::path dest = bench_dir() / "theirs-out";
    fs::remove_all(dest);
    std::vector<std::string> argv = {"7zz", "x", "-y", "-o" + dest.string(), pack.string()};
    if (state.range(0)) argv.push_back("-psecret");
    if (run(argv) != 0) state.SkipWithError("7zz x failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kClipBytes));
}
BENCHMARK(BM_7zzUnpack64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamPackSeal64MiB(benchmark::State& state) {
  const bundle::PackSecret secret{"", "key material", "big"};
  const fs::path out = bench_dir() / "big.vnpack";
  for (auto _ : state) {
    auto written =
        compress_to_path_vnpack(big_clip(), "big", out, state.range(0) ? &secret : nullptr, 0);
    if (!written) state.SkipWithError(written.error().to_string().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kClipBytes));
}
BENCHMARK(BM_StreamPackSeal64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamPackOpen64MiB(benchmark::State& state) {
  const bundle::PackSecret secret{"", "key material", "big"};
  const fs::path pack = bench_dir() / "big-open.vnpack";
  if (!compress_to_path_vnpack(big_clip(), "big", pack, state.range(0) ? &secret : nullptr, 0)) {
    state.SkipWithError("pack failed");
    return;
  }
  const KeyMaterialProvider provider = [](const KdfSelector&) -> std::optional<base::Bytes> {
    const std::string_view m = "key material";
    return base::Bytes(m.begin(), m.end());
  };
  for (auto _ : state) {
    const fs::path dest = bench_dir() / "vn-out";
    fs::remove_all(dest);
    auto unpacked = unpack_vnpack(pack, dest, &provider, std::nullopt);
    if (!unpacked) state.SkipWithError(unpacked.error().to_string().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kClipBytes));
}
BENCHMARK(BM_StreamPackOpen64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 small text clips saved as bundles under one parent; reports clips/s and the bytes on
// disk per clip (allocated blocks, which is what the user's disk pays).
void BM_SaveSmallTextClips(benchmark::State& state) {
  constexpr int kClips = 10'000;
  std::uint64_t round = 0;
  double disk_per_clip = 0;
  for (auto _ : state) {
    const fs::path parent = bench_dir() / fmt::format("small-{}", round++);
    for (int i = 0; i < kClips; ++i) {
      clip::Clip clip;
      clip.content.items = {clip::ClipItem{
          {{clip::ClipData{clip::ClipDescriptor("public.utf8-plain-text"),
                           clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(fmt::format(
                               "small copied text number {} of round {}", i, round)))}}}}};
      auto saved = bundle::save_as_bundle(clip, parent, bundle::FileAction::None);
      if (!saved) {
        state.SkipWithError(saved.error().to_string().c_str());
        return;
      }
    }
    state.PauseTiming();
    std::uint64_t blocks = 0;
    for (const auto& e : fs::recursive_directory_iterator(parent)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) == 0) blocks += static_cast<std::uint64_t>(st.st_blocks);
    }
    disk_per_clip = static_cast<double>(blocks) * 512 / kClips;
    fs::remove_all(parent);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClips);
  state.counters["disk_bytes_per_clip"] = disk_per_clip;
}
BENCHMARK(BM_SaveSmallTextClips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vantorel::kit::file::pack
