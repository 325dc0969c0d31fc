#include "components/base/crypto/sha.h"

#include <gtest/gtest.h>

namespace vantorel::base {
namespace {

TEST(Sha, KnownDigests) {
  EXPECT_EQ(to_hex(sha256(as_bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(to_hex(sha256(as_bytes(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(to_hex(sha512(as_bytes("abc"))),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

// RFC 4231 test cases 1, 2 and 6 (a key longer than the block size).
TEST(Hmac, Rfc4231Cases) {
  struct Case {
    Bytes key;
    std::string data;
    const char* mac;
  };
  const Case cases[] = {
      {Bytes(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_hex(hmac_sha256(c.key, as_bytes(c.data))), c.mac);
}

TEST(Hmac, EmptyKeyIsAllowed) {
  EXPECT_EQ(to_hex(hmac_sha256({}, as_bytes(""))),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Sha256Hasher, StreamEqualsOneShot) {
  std::string text(100'000, 'x');
  Sha256Hasher h;
  for (std::size_t off = 0; off < text.size(); off += 777)
    h.update(as_bytes(std::string_view(text).substr(off, 777)));
  EXPECT_EQ(h.finalize(), sha256(as_bytes(text)));
}

}  // namespace
}  // namespace vantorel::base
