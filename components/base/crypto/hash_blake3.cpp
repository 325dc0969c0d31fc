#include "components/base/crypto/hash_blake3.h"

namespace vantorel::base {

Blake3Hasher::Blake3Hasher() { blake3_hasher_init(&hasher_); }

Blake3Hasher Blake3Hasher::keyed(const Blake3Key& key) {
  Blake3Hasher h;
  blake3_hasher_init_keyed(&h.hasher_, key.data());
  return h;
}

Blake3Hasher Blake3Hasher::derive_key(std::string_view context) {
  Blake3Hasher h;
  blake3_hasher_init_derive_key_raw(&h.hasher_, context.data(), context.size());
  return h;
}

Blake3Hasher& Blake3Hasher::update(ByteView data) {
  blake3_hasher_update(&hasher_, data.data(), data.size());
  return *this;
}

Blake3Digest Blake3Hasher::finalize() const {
  Blake3Digest out;
  blake3_hasher_finalize(&hasher_, out.data(), out.size());
  return out;
}

Bytes Blake3Hasher::finalize_xof(std::size_t length) const {
  Bytes out(length);
  blake3_hasher_finalize(&hasher_, out.data(), out.size());
  return out;
}

std::string Blake3Hasher::finalize_hex() const { return to_hex(finalize()); }

Blake3Digest blake3(ByteView data) { return Blake3Hasher().update(data).finalize(); }

std::string blake3_hex(ByteView data) { return to_hex(blake3(data)); }

Blake3Digest blake3_keyed(const Blake3Key& key, ByteView data) {
  return Blake3Hasher::keyed(key).update(data).finalize();
}

Blake3Digest blake3_derive_key(std::string_view context, ByteView key_material) {
  return Blake3Hasher::derive_key(context).update(key_material).finalize();
}

}  // namespace vantorel::base
