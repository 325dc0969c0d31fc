#pragma once

// SipHash-1-3 (one compression round, three finalisation rounds): the keyed 64-bit hash that
// hash tables of other runtimes use by default. libsodium offers only SipHash-2-4.

#include <array>
#include <cstdint>

#include "components/base/bytes.h"

namespace vantorel::base {

using SipKey = std::array<std::uint8_t, 16>;

std::uint64_t siphash13(const SipKey& key, ByteView data);
// The same with the key given as its two little-endian 64-bit halves.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, ByteView data);

}  // namespace vantorel::base
