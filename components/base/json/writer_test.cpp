#include "components/base/json/writer.h"

#include <gtest/gtest.h>

#include "components/base/json/deserialize.h"

namespace vantorel::base::json {
namespace {

TEST(Writer, EscapesOnlyTheFixedSet) {
  std::string out;
  write_string(out, "a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f\xc3\xa9");
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\"");
  std::string nul;
  write_string(nul, std::string_view("\0", 1));
  EXPECT_EQ(nul, "\"\\u0000\"");
}

TEST(Writer, ReplacesBytesThatAreNotUtf8) {
  std::string out;
  write_string(out,
               "a\xff"
               "b\xc3");
  EXPECT_EQ(out,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
}

TEST(Writer, RoundTripsEveryByteValueOfText) {
  std::string s;
  for (int c = 1; c < 0x80; ++c) s += static_cast<char>(c);
  s += "\xe2\x82\xac\xf0\x9f\x98\x80";
  std::string out;
  write_string(out, s);
  auto back = from_text(out, read_string);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, s);
}

TEST(Writer, WritesIntegersAsPlainDigits) {
  std::string out;
  write_unsigned(out, 0);
  out += ',';
  write_unsigned(out, 18446744073709551615ull);
  out += ',';
  write_signed(out, -42);
  EXPECT_EQ(out, "0,18446744073709551615,-42");
}

struct Inner {
  std::string name;
  static const auto& json_form() {
    static const auto form = record<Inner>("Inner", field("name", &Inner::name, read_string));
    return form;
  }
  friend bool operator==(const Inner&, const Inner&) = default;
};

struct Outer {
  std::uint64_t id = 0;
  std::optional<std::string> note;     // written as null when absent
  std::optional<std::uint32_t> extra;  // left out when absent
  std::vector<Inner> inner;
  std::optional<Inner> maybe;
  static const auto& json_form() {
    static const auto form = record<Outer>(
        "Outer", field("id", &Outer::id, read_u64),
        field("note", &Outer::note, optional(read_string), Presence::kOptional),
        field("extra", &Outer::extra, optional(read_u32), Presence::kOptionalTrailing),
        field("inner", &Outer::inner, vec(ref(Inner::json_form()))),
        field("maybe", &Outer::maybe, optional(ref(Inner::json_form())), Presence::kOptional));
    return form;
  }
  friend bool operator==(const Outer&, const Outer&) = default;
};

TEST(Writer, RecordsAreWrittenByTheFormThatReadsThem) {
  struct Case {
    Outer value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Outer{}, R"({"id":0,"note":null,"inner":[],"maybe":null})"},
      {Outer{7, "n\n", 9, {{"a"}, {"b"}}, Inner{"c"}},
       R"({"id":7,"note":"n\n","extra":9,"inner":[{"name":"a"},{"name":"b"}],"maybe":{"name":"c"}})"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_value(out, c.value);
    EXPECT_EQ(out, c.text);
    auto back = from_text(out, Outer::json_form());
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, c.value);
  }
}

struct Tagged {
  int n;
};
void write_json(std::string& out, const Tagged& t) { out += t.n == 0 ? "\"zero\"" : "\"many\""; }

TEST(Writer, WriteValueCoversEveryValueWithAForm) {
  std::string out;
  write_value(out, std::string("s"));
  out += ',';
  write_value(out, true);
  out += ',';
  write_value(out, std::int64_t{-3});
  out += ',';
  write_value(out, std::uint8_t{200});
  out += ',';
  write_value(out, std::monostate{});
  out += ',';
  write_value(out, std::optional<std::string>());
  out += ',';
  write_value(out, std::vector<std::optional<bool>>{false, std::nullopt});
  out += ',';
  write_value(out, std::vector<Tagged>{{0}, {2}});
  EXPECT_EQ(out, R"("s",true,-3,200,null,null,[false,null],["zero","many"])");
}

TEST(Writer, CodecsJoinAHandWrittenReaderAndWriter) {
  const auto upper =
      codec([](auto& d) { return d.read_string("a string"); },
            [](std::string& out, const std::string& v) { write_string(out, v + "!"); });
  const auto form = vec(upper);
  std::string out;
  form.write(out, std::vector<std::string>{"a", "b"});
  EXPECT_EQ(out, R"(["a!","b!"])");
  auto back = from_text(out, form);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<std::string>{"a!", "b!"}));
}

}  // namespace
}  // namespace vantorel::base::json
