#include "components/foundation/device/device_record.h"

#include <gtest/gtest.h>

#include "components/base/async/task.h"
#include "components/foundation/database/sqlite_database.h"
#include "components/foundation/device/error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::foundation::device {
namespace {

using database::Connection;
using database::Result;
using database::Row;

struct Column {
  std::string name, type;
  bool not_null, primary_key;
  friend bool operator==(const Column&, const Column&) = default;
};

class DeviceRecordTest : public ::testing::Test {
 protected:
  template <class T>
  T wait(boost::asio::awaitable<T> task) {
    return testing::wait_for(runtime_, std::move(task));
  }
  testing::TempDir dir_;
  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "dev-test"}};
};

TEST_F(DeviceRecordTest, MigrationsCreateTheTableWithItsColumnsInOrder) {
  auto db = database::SqliteDatabase::open(runtime_, (dir_ / "devices.db").string());
  ASSERT_TRUE(db);
  ASSERT_TRUE(wait(db->run_migration(device_migrations())));
  auto columns = wait(db->run([](Connection& c) {
    return c.query_all("SELECT name, type, \"notnull\", pk FROM pragma_table_info('devices')", {},
                       [](const Row& r) {
                         return Column{r.get<std::string>(0), r.get<std::string>(1), r.get<bool>(2),
                                       r.get<bool>(3)};
                       });
  }));
  ASSERT_TRUE(columns) << columns.error().to_string();
  const std::vector<Column> expected{
      {"id", "TEXT", true, true},
      {"name", "VARCHAR", true, false},
      {"model", "VARCHAR", true, false},
      {"os", "VARCHAR", true, false},
      {"os_version", "VARCHAR", true, false},
      {"type", "VARCHAR", true, false},
      {"screen_size", "TEXT", false, false},
      {"public_key", "BLOB", true, false},
      {"created_at", "BIGINT", true, false},
      {"updated_at", "BIGINT", true, false},
      {"ips", "TEXT", false, false},
  };
  EXPECT_EQ(*columns, expected);
  auto versions =
      wait(db->run([](Connection& c) { return database::applied_migration_versions(c); }));
  EXPECT_EQ(*versions, (std::vector<std::string>{"20240321081919", "20241024044050"}));
}

TEST_F(DeviceRecordTest, ARecordSurvivesTheRoundTrip) {
  auto db = database::SqliteDatabase::open(runtime_, (dir_ / "devices.db").string());
  ASSERT_TRUE(db);
  db->with_migrations(device_migrations());
  const std::vector<DeviceRecord> records{
      {.id = "5f0c1d2e-0000-4000-8000-000000000001",
       .name = "Ada's Mac",
       .model = "Mac14,13",
       .os = "macos",
       .os_version = "14.5",
       .type = "desktop",
       .screen_size = "1512x982",
       .public_key = base::Bytes{0, 1, 2, 255},
       .created_at = 1'700'000'000'000,
       .updated_at = 1'700'000'000'500,
       .ips = "192.168.1.5,fe80::1"},
      {.id = "peer-2",
       .name = "box",
       .model = "",
       .os = "linux",
       .os_version = "",
       .type = "unknown",
       .public_key = base::Bytes{9}},
  };
  for (const auto& record : records) {
    auto inserted = wait(db->run_transaction([&record](Connection& c) {
      const auto params = device_record_params(record);
      return c.execute(
          "INSERT INTO devices (id, name, model, os, os_version, type, screen_size, public_key, "
          "created_at, updated_at, ips) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
          params);
    }));
    ASSERT_TRUE(inserted) << inserted.error().to_string();
  }
  auto read = wait(db->run([](Connection& c) {
    return c.query_all(
        fmt::format("SELECT {} FROM devices ORDER BY created_at DESC", kDeviceRecordColumns), {},
        read_device_record);
  }));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, records);
}

TEST(DeviceErrors, TextsNestAndConvertIntoTheKitError) {
  const db::Error store(database::Error::query("database is locked", 5));
  EXPECT_EQ(store.to_string(), "Database: Query: database is locked");
  EXPECT_EQ(store.debug_string(), "Database(Query(\"database is locked\"))");
  const Error device(store);
  EXPECT_EQ(device.to_string(), "Database: Database: Query: database is locked");
  EXPECT_EQ(device.debug_string(), "Database(Database(Query(\"database is locked\")))");
  EXPECT_EQ(db::Error::json("bad").debug_string(), "Json(\"bad\")");
  EXPECT_EQ(db::Error::count("expected 1 row, found 2").to_string(),
            "Count: expected 1 row, found 2");
  EXPECT_EQ(db::Error::json("bad").to_string(), "Json: bad");
  EXPECT_EQ(Error::io("No such file").to_string(), "Io: No such file");
  EXPECT_EQ(Error::unknown("x").debug_string(), "Unknown(\"x\")");
  const auto kit = to_kit_error(device);
  EXPECT_EQ(kit.kind(), errors::ErrorKind::Device);
  EXPECT_EQ(kit.to_string(), "Device: Database: Database: Query: database is locked");
  EXPECT_EQ(kit.code(), errors::ClipErrorCode::Internal);
}

}  // namespace
}  // namespace vantorel::foundation::device
