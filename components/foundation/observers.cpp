#include "components/foundation/observers.h"

namespace vantorel::foundation {

std::string_view debug_name(MqttConnectionState state) {
  switch (state) {
    case MqttConnectionState::Connected:
      return "Connected";
    case MqttConnectionState::Connecting:
      return "Connecting";
    case MqttConnectionState::Disconnected:
      return "Disconnected";
  }
  return "Disconnected";
}

}  // namespace vantorel::foundation
