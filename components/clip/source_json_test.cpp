#include <gtest/gtest.h>

#include "components/clip/clip_json.h"
#include "components/clip/json_test_support.h"

namespace vantorel::clip {
namespace {

using testing::rewrite;
using testing::via_buffered;
using testing::via_document;
using testing::via_text;

struct Case {
  std::string input;
  std::string expected;
};

constexpr char kEmptySource[] = R"({"app":null,"site":null,"device":null,"sender":null})";

TEST(SourceJson, WritesEveryMember) {
  EXPECT_EQ(to_json(ClipSource{}), kEmptySource);
  ClipSource s;
  s.site = ClipSite{"https://x/?a=\"b\""};
  EXPECT_EQ(to_json(s),
            R"({"app":null,"site":{"url":"https://x/?a=\"b\""},"device":null,"sender":null})");
  s = ClipSource{};
  s.sender = ClipSender{ClipSmsSender{"+1 5"}};
  EXPECT_EQ(to_json(s),
            R"({"app":null,"site":null,"device":null,"sender":{"sms":{"phone":"+1 5"}}})");
  s.sender = ClipSender{ClipEmailSender{"a@b"}};
  EXPECT_EQ(to_json(s),
            R"({"app":null,"site":null,"device":null,"sender":{"email":{"email":"a@b"}}})");
}

TEST(SourceJson, ReadsEveryAcceptedForm) {
  for (const char* form :
       {kEmptySource, "{}", R"({"Site":{"url":1},"x":[null]})", "[null,null,null,null]", " { } "}) {
    EXPECT_EQ(rewrite<ClipSource>(form), kEmptySource) << form;
  }
  EXPECT_EQ(rewrite<ClipSource>(R"({"sender":{"sms":["p"]},"site":["u"]})"),
            R"({"app":null,"site":{"url":"u"},"device":null,"sender":{"sms":{"phone":"p"}}})");
  EXPECT_EQ(rewrite<ClipSource>(R"({"sender":{"sms":{"x":1,"phone":"p"}}})"),
            R"({"app":null,"site":null,"device":null,"sender":{"sms":{"phone":"p"}}})");
  EXPECT_EQ(rewrite<ClipSource>(R"({"site":{"url":""}})"),
            R"({"app":null,"site":{"url":""},"device":null,"sender":null})");
  EXPECT_EQ(rewrite<ClipSource>(R"({"site":{"url":"not a url"}})"),
            R"({"app":null,"site":{"url":"not a url"},"device":null,"sender":null})");
}

TEST(SourceJson, ErrorsFromText) {
  const std::string sender_mismatch =
      "data did not match any variant of untagged enum ClipSenderCompat";
  const Case cases[] = {
      {"null", "invalid type: null, expected struct ClipSource at line 1 column 4"},
      {"[]", "invalid length 0, expected struct ClipSource with 4 elements at line 1 column 2"},
      {"[null,null]",
       "invalid length 2, expected struct ClipSource with 4 elements at line 1 column 11"},
      {"[null,null,null,null,null]", "trailing characters at line 1 column 22"},
      {"[null,null,null,null,]", "trailing comma at line 1 column 22"},
      {R"({"site":{"url":5}})", "invalid type: integer `5`, expected a string at line 1 column 16"},
      {R"({"site":{}})", "missing field `url` at line 1 column 10"},
      {R"({"site":[]})",
       "invalid length 0, expected struct ClipSite with 1 element at line 1 column 10"},
      {R"({"site":["a","b"]})", "trailing characters at line 1 column 14"},
      {R"({"site":true})",
       "invalid type: boolean `true`, expected struct ClipSite at line 1 column 12"},
      {R"({"site":null,"site":null})", "duplicate field `site` at line 1 column 19"},
      {R"({"sender":"sms"})", sender_mismatch + " at line 1 column 16"},
      {R"({"sender":{}})", sender_mismatch + " at line 1 column 13"},
      {R"({"sender":[]})", sender_mismatch + " at line 1 column 13"},
      {R"({"sender":{"SMS":{"phone":"p"}}})", sender_mismatch + " at line 1 column 32"},
      {R"({"sender":{"sms":{"phone":"p"},"email":{"email":"e"}}})",
       sender_mismatch + " at line 1 column 54"},
      {R"({"sender":{"sms":[1}})", "expected `,` or `]` at line 1 column 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(via_text<ClipSource>(c.input), c.expected) << c.input;
}

TEST(SourceJson, ErrorsFromTrees) {
  EXPECT_EQ(via_document<ClipSource>("[null,null,null,null,null]"),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(via_buffered<ClipSource>("[null,null,null,null,null]"),
            "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(via_document<ClipSource>(R"({"site":{"url":"a"},"site":{"url":"b"}})"), "ok");
  EXPECT_EQ(via_buffered<ClipSource>(R"({"site":null,"site":null})"), "duplicate field `site`");
  EXPECT_EQ(via_document<ClipSource>(R"({"site":["a","b"]})"),
            "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(via_buffered<ClipSource>(R"({"site":["a","b"]})"),
            "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(via_document<ClipSource>("null"), "invalid type: null, expected struct ClipSource");
}

constexpr char kMac[] = R"({"name":"Safari","bundle_id":"com.apple.Safari","identifier":"i"})";

TEST(AppJson, VariantsRoundTripUnderLowerCaseTags) {
  const Case cases[] = {
      {std::string(R"({"MacOS":{"info":)") + kMac + "}}",
       std::string(R"({"macos":{"info":)") + kMac + R"(,"icon":null}})"},
      {std::string(R"({"macOS":{"info":)") + kMac + R"(,"icon":{"in_memory":[1]}}})",
       std::string(R"({"macos":{"info":)") + kMac + R"(,"icon":{"in_memory":[1]}}})"},
      {R"({"Windows":{"info":{"product_name":"W","company_name":"M","identifier":"i"}}})",
       R"({"windows":{"info":{"product_name":"W","company_name":"M","file_description":null,"identifier":"i"},"icon":null}})"},
      {R"({"Linux":{"info":{"name":"n","app_id":"a","identifier":"i"},"x":5}})",
       R"({"linux":{"info":{"name":"n","app_id":"a","identifier":"i"},"icon":null}})"},
      {R"({"android":{"info":["n","p","i"],"icon":null}})",
       R"({"android":{"info":{"name":"n","package_name":"p","identifier":"i"},"icon":null}})"},
      {R"({"iOS":{"info":{"name":"n","bundle_id":"b","identifier":"i"}}})",
       R"({"ios":{"info":{"name":"n","bundle_id":"b","identifier":"i"},"icon":null}})"},
      {R"({"IOS":{"info":{"name":"n","bundle_id":"b","identifier":"i"}}})",
       R"({"ios":{"info":{"name":"n","bundle_id":"b","identifier":"i"},"icon":null}})"},
      {R"({"linux":[{"name":"n","app_id":"a","identifier":"i"},null]})",
       R"({"linux":{"info":{"name":"n","app_id":"a","identifier":"i"},"icon":null}})"},
      {R"({"macos":{"info":{"name":"n","bundle_id":"b","identifier":"i"}}})",
       R"({"macos":{"info":{"name":"n","bundle_id":"b","identifier":"i"},"icon":null}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite<ClipApp>(c.input), c.expected) << c.input;
  for (const auto& app : {ClipApp{ClipMacOSApp::create("a", "b"), std::nullopt},
                          ClipApp{ClipWindowsApp::create("a", "b", ""), std::nullopt},
                          ClipApp{ClipWindowsApp::create("a", "b", std::nullopt), std::nullopt},
                          ClipApp{ClipLinuxApp::create("a", "b"), std::nullopt},
                          ClipApp{ClipAndroidApp::create("a", "b"), std::nullopt},
                          ClipApp{ClipIOSApp::create("a", "b"),
                                  ClipDataStorage::from_bytes(ClipBytes::from_text("png"))}}) {
    EXPECT_EQ(*from_json_text<ClipApp>(to_json(app)), app);
    EXPECT_EQ(*from_json_document<ClipApp>(nlohmann::json::parse(to_json(app))), app);
  }
}

TEST(AppJson, Errors) {
  const std::string unknown =
      "unknown variant `Macos`, expected one of `MacOS`, `macOS`, `macos`, `Windows`, `windows`, "
      "`Linux`, `linux`, `Android`, `android`, `IOS`, `iOS`, `ios`";
  EXPECT_EQ(via_text<ClipApp>(R"({"Macos":{}})"), unknown + " at line 1 column 8");
  EXPECT_EQ(via_document<ClipApp>(R"({"Macos":{}})"), unknown);
  EXPECT_EQ(via_text<ClipApp>(R"("linux")"), "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(via_document<ClipApp>(R"("linux")"),
            "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(via_document<ClipApp>(R"("WINDOWS")"),
            "unknown variant `WINDOWS`, expected one of `MacOS`, `macOS`, `macos`, `Windows`, "
            "`windows`, `Linux`, `linux`, `Android`, `android`, `IOS`, `iOS`, `ios`");
  const std::string linux_array = R"({"linux":[{"name":"n","app_id":"a","identifier":"i"},null]})";
  EXPECT_EQ(via_buffered<ClipApp>(linux_array), "ok");
  EXPECT_EQ(via_document<ClipApp>(linux_array), "invalid type: sequence, expected struct variant");
  EXPECT_EQ(via_text<ClipApp>(R"({"android":[{"name":"n","package_name":"p","identifier":"i"}]})"),
            "invalid length 1, expected struct variant ClipApp::Android with 2 elements at line 1 "
            "column 61");
  EXPECT_EQ(via_buffered<ClipApp>(R"({"android":[]})"),
            "invalid length 0, expected struct variant ClipApp::Android with 2 elements");
  EXPECT_EQ(via_buffered<ClipApp>(
                R"({"android":[{"name":"n","package_name":"p","identifier":"i"},null,1]})"),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(via_document<ClipApp>(R"({"macos":{},"ios":{}})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(via_buffered<ClipApp>("{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(via_document<ClipApp>("5"), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(
      via_text<ClipApp>(R"({"macos":5})"),
      "invalid type: integer `5`, expected struct variant ClipApp::MacOS at line 1 column 10");
  EXPECT_EQ(via_document<ClipApp>(R"({"macos":5})"),
            "invalid type: integer `5`, expected struct variant");
  EXPECT_EQ(via_text<ClipApp>(std::string(R"({"macos":{"info":)") + kMac + R"(},"x":1})"),
            "expected value at line 1 column 83");
  EXPECT_EQ(via_text<ClipApp>("{}"), "expected value at line 1 column 2");
  EXPECT_EQ(via_document<ClipApp>(R"({"macos":{"icon":null}})"), "missing field `info`");
  EXPECT_EQ(via_text<ClipApp>(std::string(R"({"macos":{"info":)") + kMac + R"(,"info":1}})"),
            "duplicate field `info` at line 1 column 89");
  EXPECT_EQ(via_document<ClipApp>(std::string(R"({"windows":{"info":)") + kMac + "}}"),
            "missing field `product_name`");
}

TEST(AppJson, CatalogueAndOptionalApps) {
  EXPECT_EQ(rewrite<std::vector<ClipApp>>("[]"), "[]");
  const std::string list = std::string(R"([{"macos":{"info":)") + kMac + R"(,"icon":null}}])";
  EXPECT_EQ(rewrite<std::vector<ClipApp>>(list), list);
  EXPECT_EQ(via_text<std::vector<ClipApp>>(R"([{"macos":{"info":{}}}, "linux"])"),
            "missing field `name` at line 1 column 20");
  EXPECT_EQ(via_text<std::vector<ClipApp>>(
                std::string("[") + R"({"linux":[{"name":"n","app_id":"a","identifier":"i"},null]},)"
                                   "\n"
                                   R"( "linux"])"),
            "invalid type: unit variant, expected struct variant at line 2 column 9");
  EXPECT_FALSE(*from_json_text<std::optional<ClipApp>>(" null"));
}

TEST(AppRecordJson, Fields) {
  const Case document_cases[] = {
      {R"({"name":"n","identifier":"i"})", "missing field `bundle_id`"},
      {R"({"identifier":"i"})", "missing field `name`"},
      {R"({"Name":"n","bundle_id":"b","identifier":"i"})", "missing field `name`"},
      {"{}", "missing field `name`"},
      {"[]", "invalid length 0, expected struct ClipMacOSApp with 3 elements"},
      {R"({"name":null,"bundle_id":"b","identifier":"i"})",
       "invalid type: null, expected a string"},
      {R"({"name":5,"bundle_id":"b","identifier":"i"})",
       "invalid type: integer `5`, expected a string"},
      {"null", "invalid type: null, expected struct ClipMacOSApp"},
      {R"(["n","b","i","x","y"])", "invalid length 5, expected fewer elements in array"},
      {R"(["n","b","i"])", "ok"},
      {R"({"name":"","bundle_id":"","identifier":"","version":{"a":[1]}})", "ok"},
  };
  for (const auto& c : document_cases)
    EXPECT_EQ(via_document<ClipMacOSApp>(c.input), c.expected) << c.input;
  EXPECT_EQ(via_buffered<ClipMacOSApp>(R"(["n","b","i","x","y"])"),
            "invalid length 5, expected 3 elements in sequence");
  EXPECT_EQ(via_buffered<ClipWindowsApp>(R"(["p","c",null,"i","x"])"),
            "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(via_document<ClipWindowsApp>(R"(["p","c"])"),
            "invalid length 2, expected struct ClipWindowsApp with 4 elements");
  EXPECT_EQ(via_document<ClipWindowsApp>(R"(["p","c","i"])"),
            "invalid length 3, expected struct ClipWindowsApp with 4 elements");
  EXPECT_EQ(via_document<ClipWindowsApp>(R"(["p","c",null,"i"])"), "ok");
  EXPECT_EQ(via_document<ClipWindowsApp>("{}"), "missing field `product_name`");
  EXPECT_EQ(via_text<ClipWindowsApp>(R"({"file_description":null,"file_description":"x"})"),
            "duplicate field `file_description` at line 1 column 43");
  auto empty_description = from_json_text<ClipWindowsApp>(
      R"({"product_name":"p","company_name":"c","file_description":"","identifier":"i"})");
  ASSERT_TRUE(empty_description);
  EXPECT_EQ(empty_description->file_description, "");
  EXPECT_EQ(via_text<ClipLinuxApp>(R"(["n","a","i",])"), "trailing comma at line 1 column 14");
}

TEST(DeviceJson, Forms) {
  EXPECT_EQ(rewrite<ClipDevice>(R"({"id":"1","name":"n","model":"m","os":"o","type":"Laptop"})"),
            R"({"id":"1","name":"n","model":"m","os":"o","type":"Laptop","ips":null})");
  EXPECT_EQ(rewrite<ClipDevice>(
                R"({"ips":[],"id":"1","name":"n","model":"m","os":"o","type":"t","ID":5})"),
            R"({"id":"1","name":"n","model":"m","os":"o","type":"t","ips":[]})");
  EXPECT_EQ(rewrite<ClipDevice>(R"(["1","n","m","o","t",["10.0.0.2","::1"]])"),
            R"({"id":"1","name":"n","model":"m","os":"o","type":"t","ips":["10.0.0.2","::1"]})");
  EXPECT_EQ(rewrite<ClipDevice>(R"(["1","n","m","o","t",null])"),
            R"({"id":"1","name":"n","model":"m","os":"o","type":"t","ips":null})");
  const Case cases[] = {
      {R"({"id":"1","name":"n","os":"o"})", "missing field `model`"},
      {R"({"ID":"1","name":"n","model":"m","os":"o","type":"t"})", "missing field `id`"},
      {"{}", "missing field `id`"},
      {R"(["1","n","m","o","t"])", "invalid length 5, expected struct ClipDevice with 6 elements"},
      {R"(["1","n","m","o","t",null,1])", "invalid length 7, expected fewer elements in array"},
      {R"({"id":"1","name":"n","model":"m","os":"o","type":"t","ips":5})",
       "invalid type: integer `5`, expected a sequence"},
      {R"({"id":"1","name":"n","model":"m","os":"o","type":"t","ips":[5]})",
       "invalid type: integer `5`, expected a string"},
      {"true", "invalid type: boolean `true`, expected struct ClipDevice"},
  };
  for (const auto& c : cases) EXPECT_EQ(via_document<ClipDevice>(c.input), c.expected) << c.input;
  EXPECT_EQ(via_text<ClipDevice>(R"({"ips":null,"ips":[]})"),
            "duplicate field `ips` at line 1 column 17");
  EXPECT_EQ(via_buffered<ClipDevice>(R"(["1","n","m","o","t",null,1])"),
            "invalid length 7, expected 6 elements in sequence");
  EXPECT_EQ(via_text<ClipDevice>(R"(["1","n","m","o","t",null,1])"),
            "trailing characters at line 1 column 27");
  auto none = from_json_text<std::optional<ClipDevice>>(" \n null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ClipDevice d{"i", "n\"", "m", "o", "t", std::vector<std::string>{"a"}};
  EXPECT_EQ(*from_json_text<ClipDevice>(to_json(d)), d);
}

}  // namespace
}  // namespace vantorel::clip
