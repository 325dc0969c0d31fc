#pragma once

// One row of the paired-devices table `devices` (in db/devices.db), and the table's embedded
// migrations. The store that inserts, lists and deletes paired devices builds on these; every
// value goes through bound parameters. A plain value; copies are independent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"
#include "components/foundation/database/connection.h"
#include "components/foundation/database/migrations.h"

namespace vantorel::foundation::device {

struct DeviceRecord {
  std::string id;          // the peer's device id
  std::string name;        // device name
  std::string model;       // hardware model
  std::string os;          // operating system name
  std::string os_version;  // operating system version
  std::string type;        // DeviceType text form
  std::optional<std::string> screen_size;
  base::Bytes public_key;          // the peer's public key
  std::int64_t created_at = 0;     // milliseconds since the Unix epoch
  std::int64_t updated_at = 0;     // milliseconds since the Unix epoch
  std::optional<std::string> ips;  // the peer's IP addresses in text form, joined by ","

  friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

// The table's columns in order, for SELECT lists: "id, name, model, ..., ips".
inline constexpr std::string_view kDeviceRecordColumns =
    "id, name, model, os, os_version, type, screen_size, public_key, created_at, updated_at, ips";

// The migrations that create `devices`: "2024-03-21-081919_create_devices" and
// "2024-10-24-044050_add_ips".
const database::EmbeddedMigrations& device_migrations();

// Reads a row selected with kDeviceRecordColumns (columns 0 to 10). Read errors are recorded on
// the row, as for every Row read.
DeviceRecord read_device_record(const database::Row& row);

// The record's values in column order, for "INSERT ... VALUES (?1, ..., ?11)". The parameters
// refer to the record, which must outlive the call that binds them.
std::vector<database::Param> device_record_params(const DeviceRecord& record);

}  // namespace vantorel::foundation::device
