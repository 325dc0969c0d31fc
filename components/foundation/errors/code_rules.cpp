#include "components/foundation/errors/code_rules.h"

#include <initializer_list>

namespace vantorel::foundation::errors {

namespace {

constexpr int kGrpcPermissionDenied = 7;
constexpr int kGrpcUnauthenticated = 16;

bool is_auth_status(int status) { return status == 401 || status == 403; }

bool has_auth_status(const HttpFailure& failure) {
  return failure.status && is_auth_status(*failure.status);
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (const auto needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

ClipErrorCode update_http_code(const HttpFailure& failure) {
  if (failure.timed_out) return ClipErrorCode::Timeout;
  if (has_auth_status(failure)) return ClipErrorCode::AuthFailed;
  return ClipErrorCode::ServerUnreachable;
}

ClipErrorCode storage_http_code(const HttpFailure& failure) {
  if (failure.timed_out) return ClipErrorCode::Timeout;
  if (has_auth_status(failure)) return ClipErrorCode::AuthFailed;
  if (failure.connection_failed) return ClipErrorCode::ServerUnreachable;
  return ClipErrorCode::StorageBackendError;
}

ClipErrorCode peer_http_code(const HttpFailure& failure) {
  if (failure.timed_out) return ClipErrorCode::Timeout;
  if (has_auth_status(failure)) return ClipErrorCode::AuthFailed;
  if (failure.connection_failed) return ClipErrorCode::PeerUnreachable;
  return ClipErrorCode::ServerUnreachable;
}

ClipErrorCode update_status_code(int status) {
  return is_auth_status(status) ? ClipErrorCode::AuthFailed : ClipErrorCode::ServerUnreachable;
}

ClipErrorCode grpc_status_code(int status) {
  return status == kGrpcPermissionDenied || status == kGrpcUnauthenticated
             ? ClipErrorCode::AuthFailed
             : ClipErrorCode::PeerUnreachable;
}

ClipErrorCode s3_message_code(std::string_view message) {
  if (contains_any(message, {"TimeoutError"})) return ClipErrorCode::Timeout;
  if (contains_any(message, {"DispatchFailure"})) return ClipErrorCode::ServerUnreachable;
  if (contains_any(message, {"quota", "insufficient", "exceeded"})) {
    return ClipErrorCode::QuotaExceeded;
  }
  if (contains_any(message, {"AccessDenied", "Forbidden", "403"})) {
    return ClipErrorCode::AuthFailed;
  }
  return ClipErrorCode::StorageBackendError;
}

}  // namespace vantorel::foundation::errors
