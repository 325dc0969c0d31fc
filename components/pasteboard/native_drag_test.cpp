#include "components/pasteboard/native_drag.h"

#include <gtest/gtest.h>

#include <future>

#include "components/pasteboard/test_support.h"
#include "components/platform/headless/loop_thread.h"
#include "components/platform/headless/platform.h"
#include "components/platform/headless/png.h"

namespace vantorel::pasteboard::clipboard_sys::drag {
namespace {

namespace headless = ::vantorel::platform::headless;
namespace drag_operation = ::vantorel::platform::drag_operation;
using testing::ScratchDir;

class NativeDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::vantorel::platform::WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(platform_.windows.create(main));
  }

  DragServices services() { return {platform_.loop, platform_.windows, platform_.drags}; }

  DragContext context() {
    return {"main", *headless::solid_png(32, 32, 0x00FF00FF), {{4, 5}, {32, 32}}};
  }

  // Runs begin_drag on the main thread, as the pointer handler of a window does.
  std::expected<void, Error> begin_on_main(DragRequest request, DragContext context) {
    std::promise<std::expected<void, Error>> result;
    platform_.loop.post([&] {
      result.set_value(begin_drag(services(), std::move(request), std::move(context),
                                  [this](DragOutcome outcome) { outcomes_.push_back(outcome); }));
    });
    return result.get_future().get();
  }

  headless::Platform platform_;
  std::vector<DragOutcome> outcomes_;  // written on the main thread
};

TEST_F(NativeDragTest, OperationMasksAndOutcomes) {
  EXPECT_EQ(native_operation_mask(kDragCopy | kDragMove), 17u);
  EXPECT_EQ(native_operation_mask(kDragLink), 2u);
  EXPECT_EQ(outcome_from_native(17), DragOutcome::dropped(DragEffect::kCopy));
  EXPECT_EQ(outcome_from_native(16), DragOutcome::dropped(DragEffect::kMove));
  EXPECT_EQ(outcome_from_native(2), DragOutcome::dropped(DragEffect::kLink));
  EXPECT_EQ(outcome_from_native(0), DragOutcome::cancelled());
  EXPECT_EQ(outcome_from_native(8), DragOutcome::cancelled());
  EXPECT_EQ(outcome_from_native(17).debug_string(), "Dropped { effect: Copy }");
  EXPECT_EQ(DragOutcome::cancelled().debug_string(), "Cancelled");
}

TEST_F(NativeDragTest, DropReportsOnceOnTheMainThread) {
  headless::LoopThread loop(platform_.loop);
  ScratchDir dir;
  const auto file = dir.write("a b.txt", "x");
  DragRequest request{{Item{{data_entry("public.utf8-plain-text", std::string_view("hi"))}},
                       Item{{file_entry("public.file-url", file.string())}}},
                      kDragCopy | kDragMove};
  ASSERT_TRUE(begin_on_main(std::move(request), context()).has_value());

  const auto sessions = platform_.drags.sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].operation_mask, 17u);
  EXPECT_EQ(sessions[0].source_window, "main");
  ASSERT_EQ(sessions[0].items.size(), 2u);
  EXPECT_EQ(sessions[0].items[0].item.types(), std::vector<std::string>{"public.utf8-plain-text"});
  EXPECT_EQ(testing::text_of(*sessions[0].items[1].item.data_for_type("public.file-url")),
            testing::file_url(file));
  EXPECT_EQ(sessions[0].items[1].frame, (::vantorel::platform::Rect{{4, 5}, {32, 32}}));

  ASSERT_TRUE(platform_.drags.end_session(17));
  EXPECT_FALSE(platform_.drags.end_session(0));
  ASSERT_TRUE(loop.flush());
  EXPECT_EQ(outcomes_, std::vector<DragOutcome>{DragOutcome::dropped(DragEffect::kCopy)});
}

TEST_F(NativeDragTest, CancelledDragReportsCancelled) {
  headless::LoopThread loop(platform_.loop);
  DragRequest request{{Item{{data_entry("public.html", std::string_view("<b>"))}}}, kDragLink};
  ASSERT_TRUE(begin_on_main(std::move(request), context()).has_value());
  ASSERT_TRUE(platform_.drags.end_session(drag_operation::kNone));
  ASSERT_TRUE(loop.flush());
  EXPECT_EQ(outcomes_, std::vector<DragOutcome>{DragOutcome::cancelled()});
}

TEST_F(NativeDragTest, RefusalsInTheirOrder) {
  headless::LoopThread loop(platform_.loop);
  const Item text{{data_entry("public.utf8-plain-text", std::string_view("t"))}};
  struct Case {
    DragRequest request;
    DragContext context;
    std::string error;
  };
  std::vector<Case> cases;
  cases.push_back({{{}, kDragCopy}, context(), "drag request contains no items"});
  cases.push_back({{{Item{}}, 0}, context(), "drag request contains no allowed operation"});
  cases.push_back(
      {{{text, Item{}}, kDragCopy}, context(), "drag item 1 contains no representations"});
  cases.push_back(
      {{{Item{{file_entry("public.file-url", "/a"), file_entry("public.file-url", "/b")}}},
        kDragCopy},
       context(),
       "drag item 0 contains duplicate representation type: public.file-url"});
  cases.push_back({{{text}, kDragCopy},
                   {std::nullopt, context().preview_png, {}},
                   "invalid native drag context: source NSView is no longer alive"});
  cases.push_back({{{text}, kDragCopy},
                   {"closed-window", context().preview_png, {}},
                   "invalid native drag context: source NSView is no longer alive"});
  cases.push_back({{{text}, kDragCopy},
                   {"main", std::nullopt, {}},
                   "invalid native drag context: preview NSImage is no longer alive"});
  cases.push_back({{{Item{{file_entry("public.file-url", "")}}}, kDragCopy},
                   context(),
                   "failed to offer drag representation: invalid file path: File { "
                   "public.file-url: \"\" }"});
  cases.push_back(
      {{{Item{{Entry{Data{DataStorage::on_disk(FileRef{"/nonexistent/x"}), "public.data"}}}}},
        kDragCopy},
       context(),
       "failed to read drag representation: MacOS clipboard: IO error: No such file "
       "or directory (os error 2)"});
  for (auto& c : cases) {
    auto result = begin_on_main(std::move(c.request), std::move(c.context));
    ASSERT_FALSE(result.has_value()) << c.error;
    EXPECT_EQ(result.error().to_string(), c.error);
  }
  EXPECT_TRUE(platform_.drags.sessions().empty());

  platform_.drags.set_current_event(false);
  auto no_event = begin_on_main({{text}, kDragCopy}, context());
  EXPECT_EQ(no_event.error().to_string(),
            "native drag cannot start without the active pointer event");
}

TEST_F(NativeDragTest, BackgroundThreadIsRefusedBeforeAnyDataIsRead) {
  DragRequest request{
      {Item{{Entry{Data{DataStorage::on_disk(FileRef{"/nonexistent/x"}), "public.data"}}}}},
      kDragCopy};
  auto result = begin_drag(services(), std::move(request), context(), [](DragOutcome) {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(),
            "invalid native drag context: drag must start on the main thread");
}

TEST_F(NativeDragTest, DragSourceCompletesOnce) {
  int calls = 0;
  DragSource source(17, [&](DragOutcome outcome) {
    ++calls;
    EXPECT_EQ(outcome, DragOutcome::dropped(DragEffect::kMove));
  });
  EXPECT_EQ(source.operation_mask(), 17u);
  source.drag_ended(16);
  source.drag_ended(1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys::drag

namespace vantorel::pasteboard::clipboard::drag {
namespace {

using testing::ScratchDir;

TEST(ClipDragTest, ConvertsEveryEntryOrFailsAsAWhole) {
  ScratchDir dir;
  const auto stored = dir.write("blob.bin", "12345");
  const auto file = dir.write("doc.txt", "d");
  auto asset = clip::ClipFileAsset::create(stored.string(), std::nullopt);
  auto clip_file = clip::ClipFile::from_local_path(file);
  ClipDragRequest request;
  request.allowed = clipboard_sys::drag::kDragCopy;
  request.items.push_back(
      clip::ClipItem{{clip::ClipEntry{clip::ClipData{
                          clip::ClipDescriptor("public.utf8-plain-text"),
                          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text("t"))}},
                      clip::ClipEntry{clip::ClipData{clip::ClipDescriptor("com.example.blob"),
                                                     clip::ClipDataStorage::from_asset(*asset)}},
                      clip::ClipEntry{*clip_file}}});
  auto native = into_native_request(request);
  ASSERT_TRUE(native.has_value());
  ASSERT_EQ(native->items.size(), 1u);
  const auto& entries = native->items[0].entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_NE(entries[0].data()->storage.bytes(), nullptr);
  EXPECT_EQ(entries[1].data()->storage.file()->path, std::filesystem::canonical(stored).string());
  EXPECT_EQ(entries[2].file()->file_ref.path, std::filesystem::canonical(file).string());

  std::filesystem::remove(stored);
  auto failed = into_native_request(request);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "failed to convert drag content: DataIsNone");
  EXPECT_EQ(Error::native(clipboard_sys::drag::Error::unsupported()).to_string(),
            "native drag failed: native drag is unsupported on this platform");
}

TEST(DragErrors, DebugTextsNameTheVariantWithWhatItCarries) {
  namespace sys_drag = clipboard_sys::drag;
  EXPECT_EQ(sys_drag::Error::empty_request().debug_string(), "EmptyRequest");
  EXPECT_EQ(sys_drag::Error::empty_item(1).debug_string(), "EmptyItem(1)");
  EXPECT_EQ(sys_drag::Error::duplicate_representation(2, "public.png").debug_string(),
            "DuplicateRepresentation(2, \"public.png\")");
  EXPECT_EQ(sys_drag::Error::duplicate_representation(2, "public.png").to_string(),
            "drag item 2 contains duplicate representation type: public.png");
  EXPECT_EQ(sys_drag::Error::offer_failed("x").debug_string(), "OfferFailed(\"x\")");
  EXPECT_EQ(Error::native(sys_drag::Error::unsupported()).debug_string(), "Native(Unsupported)");
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard::drag
