#include "components/kit/history/state_lookups.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::history {
namespace {

using foundation::errors::Error;
using MapAnswer = std::expected<std::optional<ItemTextMap>, Error>;

Task<std::optional<ItemTextMap>> answer(MapAnswer a) { co_return a; }

// A store whose map read gives a fixed answer.
class FixedMaps final : public AliasMapSource, public FolderMapSource {
 public:
  explicit FixedMaps(MapAnswer a) : answer_(std::move(a)) {}
  Task<std::optional<ItemTextMap>> get_alias_map_cached() override { return answer(answer_); }
  Task<std::optional<ItemTextMap>> get_folder_ids_map() override { return answer(answer_); }

 private:
  MapAnswer answer_;
};

class StateLookupsTest : public db::testing::ClipDatabaseTest {};

TEST_F(StateLookupsTest, AliasAndFolderComeFromTheirMapsOrAreNone) {
  struct Case {
    std::string name;
    std::shared_ptr<FixedMaps> maps;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"in the map", std::make_shared<FixedMaps>(ItemTextMap{{"a", "value"}, {"b", "other"}}),
       "value"},
      {"not in the map", std::make_shared<FixedMaps>(ItemTextMap{{"b", "other"}}), std::nullopt},
      {"no map", std::make_shared<FixedMaps>(std::optional<ItemTextMap>()), std::nullopt},
      {"read fails",
       std::make_shared<FixedMaps>(std::unexpected(Error::unknown("store unreadable"))),
       std::nullopt},
      {"no store", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wait(current_alias_for(c.maps, "a")), c.expected);
    EXPECT_EQ(wait(current_folder_for(c.maps, "a")), c.expected);
  }
}

TEST_F(StateLookupsTest, TimeAndPinComeFromTheTimelineRow) {
  auto pinned = row("p", "doc", 500);
  pinned.pinned_at = 450;
  put_row(pinned);
  put_row(row("u", "template", 600));
  EXPECT_EQ(wait(hi_time_for(*db_, "p", -1)), 500);
  EXPECT_EQ(wait(hi_time_for(*db_, "u", -1)), 600);
  EXPECT_EQ(wait(hi_time_for(*db_, "missing", 1234)), 1234);
  EXPECT_EQ(wait(current_pinned_at_for(*db_, "p")), 450);
  EXPECT_EQ(wait(current_pinned_at_for(*db_, "u")), std::nullopt);
  EXPECT_EQ(wait(current_pinned_at_for(*db_, "missing")), std::nullopt);
}

TEST_F(StateLookupsTest, AFailedReadGivesTheFallback) {
  auto pinned = row("p", "clip", 500);
  pinned.pinned_at = 450;
  put_row(pinned);
  // A table the reads cannot use: every statement on history_index fails.
  sql("ALTER TABLE history_index RENAME TO history_index_gone");
  EXPECT_EQ(wait(hi_time_for(*db_, "p", 77)), 77);
  EXPECT_EQ(wait(current_pinned_at_for(*db_, "p")), std::nullopt);
}

}  // namespace
}  // namespace vantorel::kit::history
