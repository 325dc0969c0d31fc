#include "app/cli.h"

#include <gtest/gtest.h>

namespace vantorel::app {
namespace {

TEST(Cli, RunTakesADataDirectoryAndLeavesOtherArgumentsToTheApplication) {
  auto plain = parse_cli({"run"});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(std::get<RunCommand>(*plain).data_dir);
  auto with_dir = parse_cli({"run", "--data-dir", "/tmp/d", "vantorel:///settings"});
  ASSERT_TRUE(with_dir);
  EXPECT_EQ(std::get<RunCommand>(*with_dir).data_dir, std::filesystem::path("/tmp/d"));
  auto joined = parse_cli({"run", "--data-dir=/tmp/e"});
  EXPECT_EQ(std::get<RunCommand>(*joined).data_dir, std::filesystem::path("/tmp/e"));
  EXPECT_EQ(parse_cli({"run", "--data-dir"}).error(), "--data-dir needs a directory");
  EXPECT_EQ(parse_cli({"run", "--verbose"}).error(), "run: unknown option --verbose");
}

TEST(Cli, InvokeTakesACommandAndOptionalJson) {
  auto bare = parse_cli({"invoke", "pin_clip"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(std::get<InvokeCommand>(*bare).command, "pin_clip");
  EXPECT_FALSE(std::get<InvokeCommand>(*bare).json);
  auto with_args = parse_cli({"invoke", "pin_clip", R"({"clipId":"c"})"});
  EXPECT_EQ(std::get<InvokeCommand>(*with_args).json, R"({"clipId":"c"})");
  EXPECT_FALSE(parse_cli({"invoke"}));
  EXPECT_FALSE(parse_cli({"invoke", "a", "b", "c"}));
}

TEST(Cli, PasteboardSetTakesTypedTextsAndFiles) {
  auto set = parse_cli({"pasteboard", "set", "--source", "com.example.Editor",
                        "public.utf8-plain-text", "hello", "public.png", "--file", "/tmp/a.png"});
  ASSERT_TRUE(set) << set.error();
  const auto& command = std::get<PasteboardSetCommand>(*set);
  EXPECT_EQ(command.source, "com.example.Editor");
  ASSERT_EQ(command.representations.size(), 2u);
  EXPECT_EQ(command.representations[0].text, "hello");
  EXPECT_EQ(command.representations[1].file, std::filesystem::path("/tmp/a.png"));
  EXPECT_FALSE(parse_cli({"pasteboard", "set"}));
  EXPECT_FALSE(parse_cli({"pasteboard", "set", "public.utf8-plain-text"}));
  EXPECT_FALSE(parse_cli({"pasteboard", "set", "public.png", "--file"}));
  EXPECT_FALSE(parse_cli({"pasteboard", "set", "--bogus", "x"}));
}

TEST(Cli, PasteboardGetTakesAnOptionalType) {
  EXPECT_FALSE(std::get<PasteboardGetCommand>(*parse_cli({"pasteboard", "get"})).type);
  EXPECT_EQ(std::get<PasteboardGetCommand>(*parse_cli({"pasteboard", "get", "public.png"})).type,
            "public.png");
  EXPECT_FALSE(parse_cli({"pasteboard", "get", "a", "b"}));
  EXPECT_FALSE(parse_cli({"pasteboard", "peek"}));
}

TEST(Cli, OtherCommands) {
  EXPECT_TRUE(std::holds_alternative<EventsCommand>(*parse_cli({"events"})));
  EXPECT_TRUE(std::holds_alternative<HelpCommand>(*parse_cli({"--help"})));
  EXPECT_EQ(parse_cli({"fly"}).error(), "unknown command fly");
  EXPECT_EQ(parse_cli({}).error(), "no command given");
}

}  // namespace
}  // namespace vantorel::app
