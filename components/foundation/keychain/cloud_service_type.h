#pragma once

// Two small vocabularies of cloud sync: which kind of storage the user configured, and the state
// of the realtime broadcast connection as the connection observer is told it. Plain enums.

#include <optional>
#include <string_view>

namespace vantorel::foundation::keychain {

enum class CloudServiceType { S3, WebDAV };

// "s3" or "webdav": the display text and the form a command argument takes.
std::string_view display_name(CloudServiceType type);
// "S3" or "WebDAV".
std::string_view debug_name(CloudServiceType type);
// The type named by "s3" or "webdav" (exactly); nullopt for anything else.
std::optional<CloudServiceType> parse_cloud_service_type(std::string_view text);

enum class MqttConnectionState {
  Connected = 0,
  Connecting = 1,
  Disconnected = 2,
};

// "Connected", "Connecting" or "Disconnected".
std::string_view debug_name(MqttConnectionState state);

}  // namespace vantorel::foundation::keychain
