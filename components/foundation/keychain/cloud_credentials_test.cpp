#include "components/foundation/keychain/cloud_credentials.h"

#include <gtest/gtest.h>

#include "components/base/codec/bincode.h"
#include "components/foundation/keychain/keychain_test_support.h"
#include "components/foundation/keychain/record_json.h"

namespace vantorel::foundation::keychain {
namespace {

S3Credential sample_s3() {
  return {{"AKID", "secret/+=", std::nullopt},
          {"https://s3.example.test", "eu-west-1", "clips", true, false}};
}

TEST(CloudCredentials, S3WritesCompactJsonInDeclarationOrder) {
  EXPECT_EQ(to_json(sample_s3()).value(),
            R"({"token":{"access_key":"AKID","secret_key":"secret/+=","session_token":null},)"
            R"("config":{"endpoint":"https://s3.example.test","region":"eu-west-1",)"
            R"("bucket":"clips","use_ssl":true,"force_path_style":false}})");
  auto with_session = sample_s3();
  with_session.token.session_token = "tok";
  EXPECT_NE(to_json(with_session)->find(R"("session_token":"tok")"), std::string::npos);
}

TEST(CloudCredentials, WebTokensWriteAsStringOrSingleMemberObject) {
  WebCredential anonymous{AnonymousAccess{}, {"https://dav.example.test/", std::nullopt}};
  EXPECT_EQ(to_json(anonymous).value(),
            R"({"token":"anonymous","config":{"url":"https://dav.example.test/","root":null}})");

  WebCredential basic{BasicAuth{"ann", "pw\"1"}, {"https://dav.example.test/", "clips"}};
  EXPECT_EQ(to_json(basic).value(),
            R"({"token":{"basic":{"auth":{"username":"ann","password":"pw\"1"}}},)"
            R"("config":{"url":"https://dav.example.test/","root":"clips"}})");

  DigestAuth digest{"bob", "pw", {"realm", std::nullopt, "auth", std::nullopt, "c", std::nullopt}};
  WebCredential digested{digest, {"u", std::nullopt}};
  EXPECT_EQ(
      to_json(digested).value(),
      R"({"token":{"digest":{"auth":{"username":"bob","password":"pw","params":)"
      R"({"realm":"realm","nonce":null,"qop":"auth","nc":null,"cnonce":"c","opaque":null}}}},)"
      R"("config":{"url":"u","root":null}})");
}

TEST(CloudCredentials, JsonRoundTrips) {
  EXPECT_EQ(s3_credential_from_json(*to_json(sample_s3())), sample_s3());
  for (const WebToken& token : {WebToken{AnonymousAccess{}}, WebToken{BasicAuth{"a", "b"}},
                                WebToken{DigestAuth{"a", "b", {"r", "n", "q", "1", "c", "o"}}}}) {
    WebCredential c{token, {"https://x.test", "root"}};
    EXPECT_EQ(web_credential_from_json(*to_json(c)), c);
  }
}

TEST(CloudCredentials, ArrayFormAndUnknownMembersAreRead) {
  auto from_array = s3_credential_from_json(
      R"( [["AKID","secret/+=",null],["https://s3.example.test","eu-west-1","clips",true,false]] )");
  EXPECT_EQ(from_array, sample_s3());

  auto with_note = s3_credential_from_json(
      R"({"note":"x","token":{"access_key":"AKID","secret_key":"secret/+=","extra":1},)"
      R"("config":{"endpoint":"https://s3.example.test","region":"eu-west-1","bucket":"clips",)"
      R"("use_ssl":true,"force_path_style":false}})");
  EXPECT_EQ(with_note, sample_s3());  // session_token missing reads as absent

  auto web = web_credential_from_json(R"(["anonymous",["https://dav.test",null]])");
  ASSERT_TRUE(web);
  EXPECT_TRUE(std::holds_alternative<AnonymousAccess>(web->token));
}

TEST(CloudCredentials, UnparseableFormsAreRefused) {
  const std::string good = *to_json(sample_s3());
  const std::string cases[] = {
      "",
      "not json",
      good + " x",
      good + good,
      R"({"config":{"endpoint":"e","region":"r","bucket":"b","use_ssl":true,"force_path_style":false}})",
      R"({"token":{"access_key":"a","secret_key":"s"}})",
      // A member given twice.
      R"({"token":{"access_key":"a","access_key":"b","secret_key":"s"},)"
      R"("config":{"endpoint":"e","region":"r","bucket":"b","use_ssl":true,"force_path_style":false}})",
      // Wrong types.
      R"({"token":{"access_key":1,"secret_key":"s"},)"
      R"("config":{"endpoint":"e","region":"r","bucket":"b","use_ssl":true,"force_path_style":false}})",
      R"({"token":{"access_key":"a","secret_key":"s"},)"
      R"("config":{"endpoint":"e","region":"r","bucket":"b","use_ssl":"yes","force_path_style":false}})",
      // An array form with a member too many.
      R"([["a","s",null],["e","r","b",true,false],1])",
  };
  for (const auto& text : cases) EXPECT_FALSE(s3_credential_from_json(text)) << text;

  const std::string web_cases[] = {
      R"({"token":"basic","config":{"url":"u"}})",
      R"({"token":{"basic":{"auth":{"username":"u","password":"p"}},"digest":{}},"config":{"url":"u"}})",
      R"({"token":{"ntlm":{}},"config":{"url":"u"}})",
      R"({"token":{"basic":{"auth":{"username":"u"}}},"config":{"url":"u"}})",
      R"({"token":"anonymous"})",
  };
  for (const auto& text : web_cases) EXPECT_FALSE(web_credential_from_json(text)) << text;
}

TEST(CloudCredentials, TextRecordIsAJsonString) {
  EXPECT_EQ(RecordJson<std::string>::write("a\"b\\c").value(), R"("a\"b\\c")");
  EXPECT_EQ(RecordJson<std::string>::read(R"( "a\"b\\c" )"), "a\"b\\c");
  EXPECT_EQ(RecordJson<std::string>::read(R"("\u00e9")"), "é");
  EXPECT_FALSE(RecordJson<std::string>::read("plain"));
  EXPECT_FALSE(RecordJson<std::string>::read("42"));
  EXPECT_FALSE(RecordJson<std::string>::write("\xff"));
}

TEST(CloudCredentials, S3DecodesFromBincodeInDeclarationOrder) {
  const auto bytes = bincode_of(sample_s3());
  EXPECT_EQ(base::to_hex(bytes),
            "04414b4944"                                        // "AKID"
            "097365637265742f2b3d"                              // "secret/+="
            "00"                                                // no session token
            "1768747470733a2f2f73332e6578616d706c652e74657374"  // endpoint
            "0965752d776573742d31"                              // "eu-west-1"
            "05636c697073"                                      // "clips"
            "0100");                                            // use_ssl, path style
  EXPECT_EQ(s3_credential_from_bincode(bytes), sample_s3());
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    auto partial = s3_credential_from_bincode(base::ByteView(bytes).first(cut));
    ASSERT_FALSE(partial) << cut;
    EXPECT_EQ(partial.error().kind, base::CodecError::Kind::Truncated) << cut;
  }
}

TEST(CloudCredentials, WebDecodesEachTokenVariantFromBincode) {
  base::BincodeWriter anon;
  anon.write_variant(0);
  anon.write_string("https://dav.test");
  anon.write_option_string(std::nullopt);
  auto a = web_credential_from_bincode(anon.bytes());
  ASSERT_TRUE(a) << a.error().to_string();
  EXPECT_EQ(*a, (WebCredential{AnonymousAccess{}, {"https://dav.test", std::nullopt}}));

  base::BincodeWriter basic;
  basic.write_variant(1);
  basic.write_string("ann");
  basic.write_string("pw");
  basic.write_string("u");
  basic.write_option_string("r");
  EXPECT_EQ(web_credential_from_bincode(basic.bytes()),
            (WebCredential{BasicAuth{"ann", "pw"}, {"u", "r"}}));

  base::BincodeWriter digest;
  digest.write_variant(2);
  digest.write_string("bob");
  digest.write_string("pw");
  for (auto p : {std::optional<std::string>("realm"), std::optional<std::string>(),
                 std::optional<std::string>("auth"), std::optional<std::string>(),
                 std::optional<std::string>(), std::optional<std::string>("o")}) {
    digest.write_option_string(p);
  }
  digest.write_string("u");
  digest.write_option_string(std::nullopt);
  EXPECT_EQ(web_credential_from_bincode(digest.bytes()),
            (WebCredential{DigestAuth{"bob", "pw", {"realm", {}, "auth", {}, {}, "o"}},
                           {"u", std::nullopt}}));

  base::BincodeWriter unknown;
  unknown.write_variant(3);
  auto bad = web_credential_from_bincode(unknown.bytes());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "Corrupt: unknown WebDAV token variant 3 at offset 0");
}

}  // namespace
}  // namespace vantorel::foundation::keychain
