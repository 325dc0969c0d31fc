#include "components/foundation/errors/code_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::foundation::errors {
namespace {

using C = ClipErrorCode;

struct HttpRow {
  HttpFailure failure;
  C update;
  C storage;
  C peer;
};

TEST(HttpCodeRules, TimeOutThenAuthStatusThenConnection) {
  const HttpRow rows[] = {
      {{.timed_out = true}, C::Timeout, C::Timeout, C::Timeout},
      // A time-out wins even over an authentication status.
      {{.timed_out = true, .status = 401}, C::Timeout, C::Timeout, C::Timeout},
      {{.status = 401}, C::AuthFailed, C::AuthFailed, C::AuthFailed},
      {{.status = 403}, C::AuthFailed, C::AuthFailed, C::AuthFailed},
      {{.status = 403, .connection_failed = true}, C::AuthFailed, C::AuthFailed, C::AuthFailed},
      {{.status = 500}, C::ServerUnreachable, C::StorageBackendError, C::ServerUnreachable},
      {{.status = 404}, C::ServerUnreachable, C::StorageBackendError, C::ServerUnreachable},
      {{.status = 402}, C::ServerUnreachable, C::StorageBackendError, C::ServerUnreachable},
      {{.connection_failed = true}, C::ServerUnreachable, C::ServerUnreachable, C::PeerUnreachable},
      {{}, C::ServerUnreachable, C::StorageBackendError, C::ServerUnreachable},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "timed_out=" << row.failure.timed_out
                                      << " status=" << row.failure.status.value_or(0)
                                      << " connection_failed=" << row.failure.connection_failed);
    EXPECT_EQ(update_http_code(row.failure), row.update);
    EXPECT_EQ(storage_http_code(row.failure), row.storage);
    EXPECT_EQ(peer_http_code(row.failure), row.peer);
  }
}

TEST(HttpCodeRules, SelectableByContext) {
  const HttpCodeRule rules[] = {update_http_code, storage_http_code, peer_http_code};
  const HttpFailure refused{.connection_failed = true};
  EXPECT_EQ(rules[0](refused), C::ServerUnreachable);
  EXPECT_EQ(rules[1](refused), C::ServerUnreachable);
  EXPECT_EQ(rules[2](refused), C::PeerUnreachable);
}

TEST(UpdateStatusCode, AuthStatusesOrServerUnreachable) {
  EXPECT_EQ(update_status_code(401), C::AuthFailed);
  EXPECT_EQ(update_status_code(403), C::AuthFailed);
  EXPECT_EQ(update_status_code(500), C::ServerUnreachable);
  EXPECT_EQ(update_status_code(404), C::ServerUnreachable);
  EXPECT_EQ(update_status_code(200), C::ServerUnreachable);
}

TEST(GrpcStatusCode, PermissionDeniedAndUnauthenticatedAreAuthFailures) {
  for (int status = 0; status <= 16; ++status) {
    const C expected = status == 7 || status == 16 ? C::AuthFailed : C::PeerUnreachable;
    EXPECT_EQ(grpc_status_code(status), expected) << status;
  }
}

TEST(S3MessageCode, FirstMatchingTextWins) {
  const std::pair<std::string, C> rows[] = {
      {"TimeoutError: request timed out", C::Timeout},
      {"DispatchFailure: dns error", C::ServerUnreachable},
      {"TimeoutError after DispatchFailure", C::Timeout},
      {"bucket quota reached", C::QuotaExceeded},
      {"insufficient storage", C::QuotaExceeded},
      {"limit exceeded", C::QuotaExceeded},
      {"AccessDenied: quota", C::QuotaExceeded},  // the quota test comes first
      {"AccessDenied: no permission", C::AuthFailed},
      {"Forbidden", C::AuthFailed},
      {"status 403", C::AuthFailed},
      {"DispatchFailure AccessDenied", C::ServerUnreachable},
      {"accessdenied", C::StorageBackendError},  // case-sensitive
      {"Quota", C::StorageBackendError},
      {"NoSuchBucket", C::StorageBackendError},
      {"", C::StorageBackendError},
  };
  for (const auto& [message, code] : rows) EXPECT_EQ(s3_message_code(message), code) << message;
}

}  // namespace
}  // namespace vantorel::foundation::errors
