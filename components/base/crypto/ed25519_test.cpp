#include "components/base/crypto/ed25519.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "tests/support/subprocess.h"

namespace vantorel::base {
namespace {

TEST(Ed25519, SeedGivesTheRfc8032PublicKey) {
  // RFC 8032, section 7.1, test 1.
  auto seed = *from_hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  auto pair = Ed25519KeyPair::from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32));
  EXPECT_EQ(to_hex(pair.public_key()),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

TEST(Ed25519, Pkcs8DocumentHasTheVersion2Layout) {
  auto seed = *from_hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  auto der = Ed25519KeyPair::from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32))
                 .private_key_pkcs8_der();
  EXPECT_EQ(to_hex(der),
            "3051020101300506032b657004220420"
            "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"
            "812100"
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

TEST(Ed25519, PublicKeyMatchesOpenSslForRandomSeeds) {
  for (int i = 0; i < 20; ++i) {
    auto pair = Ed25519KeyPair::generate();
    Bytes der = pair.private_key_pkcs8_der();
    // The seed sits at bytes 16..47 of the document.
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, der.data() + 16, 32);
    ASSERT_NE(key, nullptr);
    std::array<std::uint8_t, 32> pub{};
    std::size_t len = pub.size();
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(key, pub.data(), &len), 1);
    EVP_PKEY_free(key);
    EXPECT_EQ(pub, pair.public_key());
    EXPECT_EQ(Bytes(der.begin() + 51, der.end()), Bytes(pub.begin(), pub.end()));
  }
}

TEST(Ed25519, Pkcs8DocumentIsWellFormedDer) {
  if (!testing::have_program("openssl")) GTEST_SKIP() << "openssl not installed";
  Bytes der = Ed25519KeyPair::generate().private_key_pkcs8_der();
  auto out =
      testing::run_process({"openssl", "asn1parse", "-inform", "DER"}, std::string(as_chars(der)));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->exit_code, 0);
  // Outer SEQUENCE, version, algorithm, private key, then the [1] public key, nothing else.
  for (const char* want :
       {"0:d=0  hl=2 l=  81 cons: SEQUENCE", "INTEGER           :01", "OBJECT            :ED25519",
        "12:d=1  hl=2 l=  34 prim: OCTET STRING", "48:d=1  hl=2 l=  33 prim: cont [ 1 ]"}) {
    EXPECT_NE(out->out.find(want), std::string::npos) << want << "\n" << out->out;
  }
}

TEST(Ed25519, GeneratedKeysDiffer) {
  EXPECT_NE(Ed25519KeyPair::generate().public_key(), Ed25519KeyPair::generate().public_key());
}

}  // namespace
}  // namespace vantorel::base
