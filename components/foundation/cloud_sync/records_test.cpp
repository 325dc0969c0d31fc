#include "components/foundation/cloud_sync/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "components/foundation/observers.h"

namespace vantorel::foundation::cloud_sync {
namespace {

TEST(FileEvent, TellsAChangedObjectFromARemovedOne) {
  const FileEvent changed{File{"clips/a.clippack", "a.clippack", Metadata{.size = 5}}};
  const FileEvent removed{DeletedFile{"clips/b.clippack", 1700000000000}};
  ASSERT_NE(changed.changed(), nullptr);
  EXPECT_EQ(changed.changed()->metadata.size, 5u);
  EXPECT_EQ(changed.deleted(), nullptr);
  ASSERT_NE(removed.deleted(), nullptr);
  EXPECT_EQ(removed.deleted()->deleted_at, 1700000000000u);
  EXPECT_EQ(removed.changed(), nullptr);
  EXPECT_NE(changed, removed);
}

// An application's monitor as the core holds it: a shared handle, called from another thread.
class RecordingMonitor : public CloudSyncMonitor {
 public:
  void on_changes_discovered(CloudChangesDiscovered changes) override {
    batches.push_back(std::move(changes));
  }
  void on_cloud_signal_failed(std::optional<DeviceRef> peer, std::string code) override {
    failures.emplace_back(std::move(peer), std::move(code));
  }
  void on_cloud_pushed(std::string subject_id, CloudSyncSource source,
                       ActivityStatus status) override {
    pushes.push_back({std::move(subject_id), source, std::move(status)});
  }
  std::string debug_string() const override { return "RecordingMonitor"; }

  struct Push {
    std::string subject_id;
    CloudSyncSource source;
    ActivityStatus status;
  };
  std::vector<CloudChangesDiscovered> batches;
  std::vector<std::pair<std::optional<DeviceRef>, std::string>> failures;
  std::vector<Push> pushes;
};

TEST(CloudSyncMonitor, ReceivesBatchesFailuresAndPushesAsSent) {
  auto recording = std::make_shared<RecordingMonitor>();
  std::shared_ptr<CloudSyncMonitor> monitor = recording;
  const CloudChangesDiscovered batch{
      .changes = {FileEvent{DeletedFile{"x", 1}}},
      .page_token = PageToken{"2026-12-17T10:00:00Z", 1797501600000},
      .peer = DeviceRef{"Desk", "0b7c1c8e-5a8e-4f5e-9d8a-1f2e3d4c5b6a"},
      .full_check = true,
  };
  std::thread core([&] {
    monitor->on_changes_discovered(batch);
    monitor->on_cloud_signal_failed(std::nullopt, "serialization_error");
    monitor->on_cloud_pushed("clip-1", CloudSyncSource::Instant,
                             ActivityDeferred{AutomaticSizeLimit{50'000'000, 20'000'000}});
  });
  core.join();

  ASSERT_EQ(recording->batches.size(), 1u);
  EXPECT_EQ(recording->batches[0], batch);
  ASSERT_EQ(recording->failures.size(), 1u);
  EXPECT_FALSE(recording->failures[0].first);
  EXPECT_EQ(recording->failures[0].second, "serialization_error");
  ASSERT_EQ(recording->pushes.size(), 1u);
  EXPECT_EQ(recording->pushes[0].source, CloudSyncSource::Instant);
  const auto* deferred = std::get_if<ActivityDeferred>(&recording->pushes[0].status);
  ASSERT_NE(deferred, nullptr);
  EXPECT_EQ(std::get<AutomaticSizeLimit>(deferred->reason).actual_bytes, 50'000'000u);
  EXPECT_EQ(monitor->debug_string(), "RecordingMonitor");
}

}  // namespace
}  // namespace vantorel::foundation::cloud_sync
