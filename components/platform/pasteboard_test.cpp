#include "components/platform/pasteboard.h"

#include <gtest/gtest.h>

#include <thread>

#include "components/platform/headless/pasteboard.h"

namespace vantorel::platform {
namespace {

base::Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }

PasteboardItem text_item(std::string_view text) {
  PasteboardItem item;
  item.set_string("public.utf8-plain-text", text);
  return item;
}

TEST(PasteboardItem, KeepsDeclarationOrderAndReplacesRepeatedTypes) {
  PasteboardItem item;
  EXPECT_TRUE(item.set_data("public.rtf", bytes("{\\rtf1}")));
  EXPECT_TRUE(item.set_string("public.utf8-plain-text", "one"));
  EXPECT_TRUE(item.set_string("public.rtf", "{\\rtf2}"));
  EXPECT_EQ(item.types(), (std::vector<std::string>{"public.rtf", "public.utf8-plain-text"}));
  EXPECT_EQ(item.data_for_type("public.rtf"), bytes("{\\rtf2}"));
  EXPECT_EQ(item.data_for_type("public.png"), std::nullopt);
}

TEST(PasteboardItem, RefusesAnEmptyType) {
  PasteboardItem item;
  EXPECT_FALSE(item.set_data("", bytes("x")));
  EXPECT_TRUE(item.empty());
}

TEST(PasteboardItem, KeepsEmptyDataAsARepresentation) {
  PasteboardItem item;
  EXPECT_TRUE(item.set_data("public.data", {}));
  EXPECT_EQ(item.data_for_type("public.data"), base::Bytes{});
}

TEST(PasteboardItem, DeclaresTypesWhoseDataIsNeverDelivered) {
  PasteboardItem item;
  ASSERT_TRUE(item.set_data("public.html", bytes("<b>")));
  EXPECT_TRUE(item.declare_without_data("public.tiff"));
  EXPECT_TRUE(item.declare_without_data("public.html"));
  EXPECT_FALSE(item.declare_without_data(""));
  EXPECT_EQ(item.types(), (std::vector<std::string>{"public.html", "public.tiff"}));
  EXPECT_EQ(item.data_for_type("public.tiff"), std::nullopt);
  EXPECT_EQ(item.data_for_type("public.html"), std::nullopt);
  ASSERT_TRUE(item.set_data("public.tiff", bytes("II*")));
  EXPECT_EQ(item.data_for_type("public.tiff"), bytes("II*"));
}

TEST(HeadlessPasteboard, ClearMovesTheChangeCountAndWriteDoesNot) {
  headless::Pasteboard board;
  EXPECT_EQ(board.change_count(), 0);
  EXPECT_EQ(board.clear_contents(), 1);
  EXPECT_TRUE(board.write_objects({text_item("a"), text_item("b")}));
  EXPECT_EQ(board.change_count(), 1);
  auto items = board.items();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].data_for_type("public.utf8-plain-text"), bytes("b"));
}

TEST(HeadlessPasteboard, TypesAreDeclaredOnceInOrderOfFirstAppearance) {
  headless::Pasteboard board;
  PasteboardItem first = text_item("a");
  first.set_data("org.nspasteboard.source", bytes("com.example.app"));
  PasteboardItem second;
  second.set_data("public.png", bytes("png"));
  second.set_string("public.utf8-plain-text", "b");
  board.copy_from_other_application({first, second});
  EXPECT_EQ(board.types(), (std::vector<std::string>{"public.utf8-plain-text",
                                                     "org.nspasteboard.source", "public.png"}));
  // The pasteboard answers a type from the first item that has it.
  EXPECT_EQ(board.data_for_type("public.utf8-plain-text"), bytes("a"));
  EXPECT_EQ(board.data_for_type("public.png"), bytes("png"));
}

TEST(HeadlessPasteboard, AnotherApplicationsCopyReplacesTheContents) {
  headless::Pasteboard board;
  board.clear_contents();
  ASSERT_TRUE(board.write_objects({text_item("mine")}));
  EXPECT_EQ(board.copy_from_other_application({text_item("theirs")}), 2);
  ASSERT_EQ(board.contents().size(), 1u);
  EXPECT_EQ(board.contents()[0].data_for_type("public.utf8-plain-text"), bytes("theirs"));
  // The other application's copy is not one of this application's requests.
  auto requests = board.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, headless::PasteboardRequest::Kind::Clear);
  EXPECT_EQ(requests[1].kind, headless::PasteboardRequest::Kind::Write);
}

TEST(HeadlessPasteboard, ScriptedRefusalsAndMissingLists) {
  headless::Pasteboard board;
  board.copy_from_other_application({text_item("kept")});
  board.refuse_writes(true);
  EXPECT_FALSE(board.write_objects({text_item("lost")}));
  EXPECT_EQ(board.contents().size(), 1u);
  EXPECT_FALSE(board.requests().back().accepted);
  board.answer_without_items(true);
  EXPECT_EQ(board.items(), std::nullopt);
  board.set_change_count(-3);
  EXPECT_EQ(board.change_count(), -3);
}

TEST(HeadlessPasteboard, CountsChangeCountReadsWithoutRecordingThem) {
  headless::Pasteboard board;
  for (int i = 0; i < 5; ++i) board.change_count();
  EXPECT_EQ(board.change_count_reads(), 5u);
  EXPECT_TRUE(board.requests().empty());
}

TEST(HeadlessPasteboard, ConcurrentWritersEachLeaveWholeItems) {
  headless::Pasteboard board;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&board, t] {
      for (int i = 0; i < 200; ++i) {
        (void)board.write_objects({text_item(std::to_string(t))});
        (void)board.items();
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(board.contents().size(), 800u);
}

}  // namespace
}  // namespace vantorel::platform
