#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>

#include "components/base/async/task.h"
#include "components/base/log/capture_sink.h"
#include "components/foundation/mutation_gate.h"
#include "components/foundation/observers.h"
#include "components/foundation/utils/crypto.h"
#include "components/foundation/utils/file_identity.h"
#include "components/foundation/utils/time.h"
#include "tests/support/temp_dir.h"

namespace vantorel::foundation::utils {
namespace {

using namespace std::chrono_literals;

TEST(GenerateUuidV4, GivesDistinctVersionFourTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = generate_uuid_v4();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[13], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Timer, LogsItsDurationAndBytesAtDebugLevel) {
  base::ManualClock clock;
  base::log::ScopedLogCapture logs(base::log::Level::Debug);
  {
    Timer timer("cloud-pull", 4096, clock);
    clock.advance(1500ms + 700us);
  }
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, base::log::Level::Debug);
  EXPECT_EQ(records[0].target, "vantorel_kit::utils::time");
  EXPECT_EQ(records[0].message, "");
  EXPECT_EQ(records[0].fields, (std::vector<base::log::Field>{{"event", "timer.completed"},
                                                              {"task", "cloud-pull"},
                                                              {"dur_ms", "1500"},
                                                              {"bytes", "4096"}}));
}

TEST(Timer, WritesNothingWhenDebugIsOff) {
  base::ManualClock clock;
  base::log::ScopedLogCapture logs(base::log::Level::Info);
  { Timer timer("cloud-push", 1, clock); }
  EXPECT_TRUE(logs.records().empty());
}

TEST(FileIdentity, TextFormsOfEveryKind) {
  EXPECT_EQ((FileIdentity{FileIdentity::Inode{7, 42}}).to_query_string(), "inode-7-42");
  EXPECT_EQ((FileIdentity{FileIdentity::LowRes{4294967295u, 9}}).to_query_string(),
            "low_res-4294967295-9");
  const unsigned __int128 big = ~static_cast<unsigned __int128>(0);
  EXPECT_EQ((FileIdentity{FileIdentity::HighRes{1, big}}).to_query_string(),
            "high_res-1-340282366920938463463374607431768211455");
  EXPECT_EQ((FileIdentity{FileIdentity::HighRes{0, 0}}).to_query_string(), "high_res-0-0");
}

TEST(FileIdentity, FollowsAFileAcrossARename) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "x";
  auto before = FileIdentity::of(dir.path() / "a.txt");
  ASSERT_TRUE(before);
  std::filesystem::rename(dir.path() / "a.txt", dir.path() / "b.txt");
  auto after = FileIdentity::of(dir.path() / "b.txt");
  ASSERT_TRUE(after);
  EXPECT_EQ(before->to_query_string(), after->to_query_string());
  EXPECT_TRUE(before->to_query_string().starts_with("inode-"));
  EXPECT_FALSE(FileIdentity::of(dir.path() / "missing"));
}

TEST(RetentionProtectionGate, IsOneProcessWideLockThatSerialisesHolders) {
  EXPECT_EQ(&retention_protection_gate(), &retention_protection_gate());
  base::Runtime runtime({.worker_threads = 4, .blocking_threads = 1, .name = "gate"});
  std::atomic<int> inside = 0, most = 0;
  std::vector<base::TaskHandle<void>> tasks;
  for (int i = 0; i < 16; ++i) {
    tasks.push_back(base::spawn(
        runtime,
        [](std::atomic<int>& inside, std::atomic<int>& most) -> boost::asio::awaitable<void> {
          auto guard = co_await retention_protection_gate().lock();
          const int now = ++inside;
          if (now > most) most = now;
          co_await base::SystemClock::instance()->sleep_for(1ms);
          --inside;
        }(inside, most)));
  }
  for (auto& t : tasks) ASSERT_TRUE(t.join());
  EXPECT_EQ(most.load(), 1);
  EXPECT_FALSE(retention_protection_gate().is_locked());
}

TEST(MqttConnectionState, DebugNames) {
  EXPECT_EQ(debug_name(MqttConnectionState::Connected), "Connected");
  EXPECT_EQ(debug_name(MqttConnectionState::Connecting), "Connecting");
  EXPECT_EQ(debug_name(MqttConnectionState::Disconnected), "Disconnected");
  EXPECT_EQ(static_cast<int>(MqttConnectionState::Disconnected), 2);
}

}  // namespace
}  // namespace vantorel::foundation::utils
