#pragma once

// Cryptographically secure random bytes from the operating system (libsodium underneath).
// Thread-safe.

#include <cstdint>
#include <span>

#include "components/base/bytes.h"

namespace vantorel::base {

void random_fill(std::span<std::uint8_t> out);
Bytes random_bytes(std::size_t n);
std::uint64_t random_u64();
// Uniform in [0, upper_bound); upper_bound must be > 0.
std::uint32_t random_uniform(std::uint32_t upper_bound);

}  // namespace vantorel::base
