// Throughput of the encrypted secret store: each set seals a record and makes it durable (file
// and directory flushed), each get reads and opens one file.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "components/base/crypto/random.h"
#include "components/foundation/encrypted_store/encrypted_store.h"

namespace {

namespace fs = std::filesystem;
using vantorel::foundation::encrypted_store::EncryptedStore;
using vantorel::foundation::encrypted_store::MasterKey;

class TempStore {
 public:
  TempStore()
      : dir_(fs::temp_directory_path() /
             ("vantorel-bench-es-" + vantorel::base::to_hex(vantorel::base::random_bytes(6)))),
        store_(std::move(*EncryptedStore::open(
            dir_, std::move(*MasterKey::from_hex(
                      vantorel::base::to_hex(vantorel::base::random_bytes(32))))))) {}
  ~TempStore() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const EncryptedStore& store() const { return store_; }

 private:
  fs::path dir_;
  EncryptedStore store_;
};

// A record the size of a typical credential.
const vantorel::base::Bytes kValue = vantorel::base::random_bytes(256);

void BM_EncryptedStoreSet(benchmark::State& state) {
  TempStore temp;
  for (auto _ : state) {
    if (!temp.store().set("s3_credential", kValue)) state.SkipWithError("set failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncryptedStoreSet)->Unit(benchmark::kMicrosecond);

void BM_EncryptedStoreGet(benchmark::State& state) {
  TempStore temp;
  if (!temp.store().set("s3_credential", kValue)) state.SkipWithError("set failed");
  for (auto _ : state) {
    auto value = temp.store().get("s3_credential");
    if (!value || !*value) state.SkipWithError("get failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncryptedStoreGet)->Unit(benchmark::kMicrosecond);

void BM_EncryptedStoreKeys100(benchmark::State& state) {
  TempStore temp;
  for (int i = 0; i < 100; ++i) {
    if (!temp.store().set("plugin.secret." + std::to_string(i), kValue)) {
      state.SkipWithError("set failed");
    }
  }
  for (auto _ : state) {
    auto keys = temp.store().keys();
    if (!keys || keys->size() != 100) state.SkipWithError("keys failed");
    benchmark::DoNotOptimize(keys);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_EncryptedStoreKeys100)->Unit(benchmark::kMicrosecond);

}  // namespace
