#pragma once

// Interfaces through which the core library tells the application what happened and asks it
// for facts about itself. The application implements them and hands shared handles to the
// core's facades, which call them from tasks of the core's runtime: implementations must be
// thread-safe and must not block for long.

#include <string>
#include <string_view>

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
