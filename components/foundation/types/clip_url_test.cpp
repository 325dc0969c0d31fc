#include "components/foundation/types/clip_url.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace vantorel::foundation::types {
namespace {

namespace bj = base::json;

// The clip data lives a layer above; a record with the same reading rules stands in for it.
struct Entry {
  std::string type;
  friend bool operator==(const Entry&, const Entry&) = default;
};

template <class D>
bj::Result<Entry> read_entry(D& d) {
  const auto visitor = bj::record<Entry>("Entry", bj::field("type", &Entry::type, bj::read_string));
  return d.read_struct(visitor);
}

void write_entry(std::string& out, const Entry& entry) {
  out += "{\"type\":";
  bj::write_string(out, entry.type);
  out += '}';
}

bj::Result<ClipUrl<Entry>> from_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) {
    return read_clip_url<Entry>(d, [](auto& inner) { return read_entry(inner); });
  });
}

const ClipUrl<Entry> kMail{Entry{"public.utf8-plain-text"}, "mailto:me@example.com", true};

TEST(ClipUrl, WritesDataUrlAndFlagInThatOrder) {
  std::string out;
  serialize_clip_url(out, kMail, write_entry);
  EXPECT_EQ(out, R"({"data":{"type":"public.utf8-plain-text"},"url":"mailto:me@example.com",)"
                 R"("is_email":true})");
  auto back = from_text(out);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, kMail);
}

TEST(ClipUrl, ReadsTheObjectWithExtraKeysOrAnArrayOfThree) {
  const char* forms[] = {
      R"({"is_email":true,"extra":[1,{}],"url":"mailto:me@example.com",)"
      R"("data":{"type":"public.utf8-plain-text"}})",
      R"([{"type":"public.utf8-plain-text"},"mailto:me@example.com",true])",
      R"([["public.utf8-plain-text"],"mailto:me@example.com",true])",
  };
  for (const char* text : forms) {
    auto url = from_text(text);
    ASSERT_TRUE(url) << text << ": " << url.error().to_string();
    EXPECT_EQ(*url, kMail) << text;
  }
  // A parsed document reads the same way.
  auto document = nlohmann::json::parse(forms[0]);
  auto url = bj::from_document(document, [](auto& d) {
    return read_clip_url<Entry>(d, [](auto& inner) { return read_entry(inner); });
  });
  ASSERT_TRUE(url) << url.error().to_string();
  EXPECT_EQ(*url, kMail);
}

TEST(ClipUrl, RefusesWithTheseMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"data":{"type":"t"},"url":"u"})", "missing field `is_email` at line 1 column 31"},
      {R"({"url":"u","data":{"type":"t"},"url":"v","is_email":false})",
       "duplicate field `url` at line 1 column 36"},
      {R"([{"type":"t"},"u"])",
       "invalid length 2, expected struct ClipUrl with 3 elements at line 1 column 18"},
      {R"([{"type":"t"},"u",false,1])", "trailing characters at line 1 column 25"},
      {R"({"data":{"type":5},"url":"u","is_email":false})",
       "invalid type: integer `5`, expected a string at line 1 column 17"},
      {R"({"data":{},"url":"u","is_email":false})", "missing field `type` at line 1 column 10"},
      {R"({"data":{"type":"t"},"url":"u","is_email":"yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 48"},
      {R"("https://example.com")",
       "invalid type: string \"https://example.com\", expected struct ClipUrl at line 1 "
       "column 21"},
  };
  for (const auto& c : cases) {
    auto url = from_text(c.text);
    ASSERT_FALSE(url) << c.text;
    EXPECT_EQ(url.error().to_string(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace vantorel::foundation::types
