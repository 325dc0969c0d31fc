#include "app/shell/protocol.h"

#include <gtest/gtest.h>

#include "tests/support/subprocess.h"

namespace vantorel::app::shell {
namespace {

TEST(ShellProtocol, ParsesAnInvokeWithArgumentsAndWindow) {
  auto request = parse_request(
      R"({"id": 7, "op": "invoke", "command": "pin_clip", "args": {"clipId": "c"}, "window": "main"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, 7);
  const auto& invoke = std::get<InvokeRequest>(request->body);
  EXPECT_EQ(invoke.command, "pin_clip");
  EXPECT_EQ(std::get<Json>(invoke.payload), (Json{{"clipId", "c"}}));
  EXPECT_EQ(invoke.window, "main");
}

TEST(ShellProtocol, InvokeWithoutArgumentsHasAnEmptyObjectAndBytesAreDecoded) {
  auto plain = parse_request(R"({"op":"invoke","command":"abcdef"})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::get<Json>(std::get<InvokeRequest>(plain->body).payload), Json::object());
  auto bytes = parse_request(R"({"op":"invoke","command":"abcdef","bytes":"AQID"})");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<base::Bytes>(std::get<InvokeRequest>(bytes->body).payload),
            (base::Bytes{1, 2, 3}));
}

struct Bad {
  std::string line;
  std::string message;
  Json id;
};

class BadRequest : public ::testing::TestWithParam<Bad> {};

TEST_P(BadRequest, IsRefusedWithAMessage) {
  auto request = parse_request(GetParam().line);
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error().message, GetParam().message);
  EXPECT_EQ(request.error().id, GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(
    ShellProtocol, BadRequest,
    ::testing::Values(
        Bad{"not json", "malformed request: not JSON", nullptr},
        Bad{"{\"op\":\"ping\"", "malformed request: not JSON", nullptr},
        Bad{"[1,2]", "malformed request: not a JSON object", nullptr},
        Bad{"\xff\xfe{}", "malformed request: not JSON", nullptr},
        Bad{R"({"id":1.5,"op":"ping"})", "malformed request: \"id\" must be an integer or a string",
            nullptr},
        Bad{R"({"id":3})", "malformed request: missing \"op\"", 3},
        Bad{R"({"id":"a","op":"fly"})", "unknown op: fly", "a"},
        Bad{R"({"id":4,"op":"invoke"})", "malformed invoke request: missing \"command\"", 4},
        Bad{R"({"op":"invoke","command":"abcdef","args":{},"bytes":"AA=="})",
            "malformed invoke request: \"args\" and \"bytes\" exclude each other", nullptr},
        Bad{R"({"op":"invoke","command":"abcdef","bytes":"A"})",
            "malformed invoke request: \"bytes\" is not valid base64", nullptr},
        Bad{R"({"op":"launch","args":["a",1]})",
            "malformed launch request: \"args\" must be an array of strings", nullptr},
        Bad{R"({"op":"pasteboard_write","items":[[{"type":"public.png"}]]})",
            "malformed pasteboard_write request: item 0: \"public.png\" needs exactly one of "
            "\"text\" and \"base64\"",
            nullptr},
        Bad{R"({"op":"pasteboard_write","items":[{"type":"x","text":"y"}]})",
            "malformed pasteboard_write request: item 0 must be an array of representations",
            nullptr},
        // The parser would stop at the NUL and see a complete ping.
        Bad{std::string("{\"op\":\"ping\"}\0{\"op\":\"quit\"}", 27),
            "malformed request: the line contains a NUL byte", nullptr},
        Bad{std::string("{\"id\":2,\"op\":\"ping\",\"x\":\"\0\"}", 28),
            "malformed request: the line contains a NUL byte", nullptr}));

TEST(ShellProtocol, RefusesDeepNestingBeforeParsing) {
  const std::string deep = "{\"op\":\"emit\",\"event\":\"e\",\"payload\":" + std::string(200, '[') +
                           std::string(200, ']') + "}";
  auto request = parse_request(deep);
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error().message, "request nested deeper than 128 levels");
  // Brackets inside strings do not count.
  const std::string in_string =
      "{\"op\":\"emit\",\"event\":\"e\",\"payload\":\"" + std::string(300, '[') + "\\\"\"}";
  EXPECT_TRUE(parse_request(in_string));
}

TEST(ShellProtocol, PasteboardWriteBuildsItems) {
  auto request = parse_request(
      R"({"op":"pasteboard_write","items":[[{"type":"public.utf8-plain-text","text":"hi"},{"type":"public.png","base64":"iVBO"}]]})");
  ASSERT_TRUE(request);
  const auto& items = std::get<PasteboardWriteRequest>(request->body).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].types(), (std::vector<std::string>{"public.utf8-plain-text", "public.png"}));
  EXPECT_EQ(items[0].data_for_type("public.png"), (base::Bytes{0x89, 0x50, 0x4E}));
}

TEST(ShellProtocol, PasteboardJsonGivesTextOnlyForUtf8) {
  platform::PasteboardItem item;
  item.set_string("public.utf8-plain-text", "h\xC3\xA9");
  item.set_data("public.data", {0xFF, 0x00});
  auto json = pasteboard_json(5, {item});
  EXPECT_EQ(json["change_count"], 5);
  EXPECT_EQ(json["items"][0][0]["text"], "h\xC3\xA9");
  EXPECT_EQ(json["items"][0][1]["base64"], "/wA=");
  EXPECT_FALSE(json["items"][0][1].contains("text"));
}

TEST(ShellProtocol, LinesNeverFailOnInvalidUtf8) {
  Json message = error_response(nullptr, std::string("bad \xFF byte"));
  auto line = to_line(message);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_FALSE(Json::parse(line, nullptr, false).is_discarded());
}

TEST(ShellProtocol, ReplyLinesCarryTheBodyTextAsItIs) {
  EXPECT_EQ(reply_line(Json(7), true, R"({"b":1,"a":[null]})"),
            to_line(ok_response(Json(7), Json::parse(R"({"b":1,"a":[null]})"))));
  EXPECT_EQ(reply_line(Json("x"), false, R"("Io: gone")"),
            to_line(error_response(Json("x"), Json("Io: gone"))));
}

TEST(ShellProtocol, Base64AgreesWithAnIndependentEncoder) {
  if (!testing::have_program("base64")) GTEST_SKIP() << "base64 not installed";
  for (const std::string& text : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba",
                                                          "foobar", std::string("\0\xff\x10", 3)}) {
    auto oracle = testing::run_process({"base64", "-w0"}, text);
    ASSERT_TRUE(oracle);
    EXPECT_EQ(base64_encode(base::as_bytes(text)), oracle->out);
    auto back = base64_decode(oracle->out);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(base::as_chars(*back)), text);
  }
  for (std::string_view bad : {"A", "AB=C", "====", "A===", "AB\nC", "AB C"}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace vantorel::app::shell
