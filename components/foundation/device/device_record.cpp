#include "components/foundation/device/device_record.h"

namespace vantorel::foundation::device {

const database::EmbeddedMigrations& device_migrations() {
  static const database::EmbeddedMigrations kMigrations{
      {.name = "2024-03-21-081919_create_devices",
       .up = "CREATE TABLE devices (\n"
             "  id TEXT NOT NULL PRIMARY KEY,\n"
             "  name VARCHAR NOT NULL,\n"
             "  model VARCHAR NOT NULL,\n"
             "  os VARCHAR NOT NULL,\n"
             "  os_version VARCHAR NOT NULL,\n"
             "  type VARCHAR NOT NULL,\n"
             "  screen_size TEXT NULL,\n"
             "  public_key BLOB NOT NULL,\n"
             "  created_at BIGINT NOT NULL,\n"
             "  updated_at BIGINT NOT NULL\n"
             ");",
       .down = "DROP TABLE devices;"},
      {.name = "2024-10-24-044050_add_ips",
       .up = "ALTER TABLE devices ADD COLUMN ips TEXT NULL;",
       .down = "ALTER TABLE devices DROP COLUMN ips;"},
  };
  return kMigrations;
}

DeviceRecord read_device_record(const database::Row& row) {
  return DeviceRecord{
      .id = row.get<std::string>(0),
      .name = row.get<std::string>(1),
      .model = row.get<std::string>(2),
      .os = row.get<std::string>(3),
      .os_version = row.get<std::string>(4),
      .type = row.get<std::string>(5),
      .screen_size = row.get<std::optional<std::string>>(6),
      .public_key = row.get<base::Bytes>(7),
      .created_at = row.get<std::int64_t>(8),
      .updated_at = row.get<std::int64_t>(9),
      .ips = row.get<std::optional<std::string>>(10),
  };
}

std::vector<database::Param> device_record_params(const DeviceRecord& r) {
  return {r.id,          r.name,       r.model,      r.os,         r.os_version, r.type,
          r.screen_size, r.public_key, r.created_at, r.updated_at, r.ips};
}

}  // namespace vantorel::foundation::device
