#pragma once

// Interfaces through which the core library tells the application what happened and asks it
// for facts about itself. The application implements them and hands shared handles to the
// core's facades, which call them from tasks of the core's runtime: implementations must be
// thread-safe and must not block for long.

#include <optional>
#include <string>
#include <string_view>

#include "components/foundation/cloud_sync/records.h"
#include "components/foundation/keychain/cloud_service_type.h"

namespace vantorel::foundation {

// The connection state of the realtime broadcast channel of cloud sync (defined with the other
// cloud sync vocabulary).
using keychain::MqttConnectionState;

// Told each time the broadcast channel of cloud sync changes its connection state.
class CloudSyncConnectionObserver {
 public:
  virtual ~CloudSyncConnectionObserver() = default;
  virtual void on_connection_state_changed(MqttConnectionState state) = 0;
  // What the implementation is, for debug output.
  virtual std::string debug_string() const = 0;
};

// Told what cloud sync found and did: changes in the cloud storage to apply, realtime signals
// that failed, and items pushed. Each call only starts the work it causes; it returns at once.
class CloudSyncMonitor {
 public:
  virtual ~CloudSyncMonitor() = default;
  // A listing or a realtime notice found changes in the cloud storage.
  virtual void on_changes_discovered(cloud_sync::CloudChangesDiscovered changes) = 0;
  // A realtime signal to or from `peer` (when one is known) failed; `code` is the failure's
  // stable error code ("serialization_error", "internal", ...).
  virtual void on_cloud_signal_failed(std::optional<cloud_sync::DeviceRef> peer,
                                      std::string code) = 0;
  // The item `subject_id` was pushed to the cloud storage by the round `source`, with `status`.
  virtual void on_cloud_pushed(std::string subject_id, cloud_sync::CloudSyncSource source,
                               cloud_sync::ActivityStatus status) = 0;
  virtual std::string debug_string() const = 0;
};

// Told when cloud sync replaced one of the shared databases with a newer copy, so the application
// reloads what it shows from it.
class CloudFileChangeObserver {
 public:
  virtual ~CloudFileChangeObserver() = default;
  // The collections database was replaced.
  virtual void on_collections_changed() = 0;
  // The alias pattern database was replaced.
  virtual void on_patterns_changed() = 0;
  virtual std::string debug_string() const = 0;
};

// Which application the core runs in, for the update check.
class AppInfoProvider {
 public:
  virtual ~AppInfoProvider() = default;
  virtual std::string get_app_name() const = 0;
  virtual std::string get_app_identifier() const = 0;
  virtual std::string get_app_version() const = 0;
  virtual std::string debug_string() const = 0;
};

}  // namespace vantorel::foundation
