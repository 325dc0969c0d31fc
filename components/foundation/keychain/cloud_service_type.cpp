#include "components/foundation/keychain/cloud_service_type.h"

namespace vantorel::foundation::keychain {

std::string_view display_name(CloudServiceType type) {
  return type == CloudServiceType::S3 ? "s3" : "webdav";
}

std::string_view debug_name(CloudServiceType type) {
  return type == CloudServiceType::S3 ? "S3" : "WebDAV";
}

std::optional<CloudServiceType> parse_cloud_service_type(std::string_view text) {
  if (text == "s3") return CloudServiceType::S3;
  if (text == "webdav") return CloudServiceType::WebDAV;
  return std::nullopt;
}

std::string_view debug_name(MqttConnectionState state) {
  switch (state) {
    case MqttConnectionState::Connected:
      return "Connected";
    case MqttConnectionState::Connecting:
      return "Connecting";
    case MqttConnectionState::Disconnected:
      break;
  }
  return "Disconnected";
}

}  // namespace vantorel::foundation::keychain
