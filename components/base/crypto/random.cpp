#include "components/base/crypto/random.h"

#include <sodium.h>

#include <cstdlib>

namespace vantorel::base {

namespace {
void ensure_sodium() {
  // sodium_init is idempotent and thread-safe; a failure means no entropy source at all.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}
}  // namespace

void random_fill(std::span<std::uint8_t> out) {
  if (out.empty()) return;  // an empty span may have a null data pointer
  ensure_sodium();
  randombytes_buf(out.data(), out.size());
}

Bytes random_bytes(std::size_t n) {
  Bytes out(n);
  random_fill(out);
  return out;
}

std::uint64_t random_u64() {
  std::uint64_t v;
  random_fill({reinterpret_cast<std::uint8_t*>(&v), sizeof v});
  return v;
}

std::uint32_t random_uniform(std::uint32_t upper_bound) {
  ensure_sodium();
  return randombytes_uniform(upper_bound);
}

}  // namespace vantorel::base
