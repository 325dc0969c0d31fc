#include "app/commands/events.h"

#include <gtest/gtest.h>

#include "components/base/json/deserialize.h"
#include "components/platform/headless/event_emitter.h"

namespace vantorel::app::commands {
namespace {

namespace bj = base::json;

struct Progress {
  std::string stage;
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
  static const auto& json_form() {
    static const auto form = bj::record<Progress>(
        "Progress", bj::field("stage", &Progress::stage, bj::read_string),
        bj::field("done", &Progress::done, bj::read_u64),
        bj::field("total", &Progress::total, bj::optional(bj::read_u64), bj::Presence::kOptional));
    return form;
  }
};

constexpr Event<Progress> kProgress{"vantorel://test_progress"};
constexpr Event<std::monostate> kPoke{"vantorel://test_poke"};

TEST(Events, PayloadIsWrittenByItsFormInDeclaredOrder) {
  platform::headless::EventEmitter emitter;
  ASSERT_TRUE(emit(emitter, kProgress, Progress{"scan", 3, std::nullopt}));
  ASSERT_TRUE(emit_to(emitter, "main", kPoke, std::monostate{}));
  const auto emitted = emitter.emitted();
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].name, "vantorel://test_progress");
  EXPECT_EQ(emitted[0].payload.dump(), R"({"stage":"scan","done":3,"total":null})");
  EXPECT_EQ(emitted[0].target, std::nullopt);
  EXPECT_EQ(emitted[1].name, "vantorel://test_poke");
  EXPECT_TRUE(emitted[1].payload.is_null());
  EXPECT_EQ(emitted[1].target, "main");
}

}  // namespace
}  // namespace vantorel::app::commands
