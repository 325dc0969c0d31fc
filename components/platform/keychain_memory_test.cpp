#include "components/platform/keychain_memory.h"

#include <gtest/gtest.h>

namespace vantorel::platform {
namespace {

const KeychainItemId kItem{std::nullopt, "svc", "device_id"};

TEST(InMemoryKeychain, RecordsEveryRequestInOrder) {
  InMemoryKeychain kc;
  (void)kc.find_generic_password(kItem);
  (void)kc.set_generic_password(kItem, "x");
  (void)kc.delete_generic_password(kItem);
  auto requests = kc.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].operation, InMemoryKeychain::Operation::Find);
  EXPECT_EQ(requests[1].operation, InMemoryKeychain::Operation::Set);
  EXPECT_EQ(requests[2].operation, InMemoryKeychain::Operation::Delete);
  EXPECT_EQ(requests[1].id.account, "device_id");
  kc.clear_requests();
  EXPECT_TRUE(kc.requests().empty());
}

TEST(InMemoryKeychain, ScriptedFailureHitsOnlyItsOperationAndAccountUntilCleared) {
  InMemoryKeychain kc;
  ASSERT_TRUE(kc.set_generic_password(kItem, "x"));
  kc.fail(InMemoryKeychain::Operation::Find, "svc", "device_id",
          {KeychainError::Kind::NoStorageAccess, "locked"});
  auto refused = kc.find_generic_password(kItem);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, KeychainError::Kind::NoStorageAccess);
  EXPECT_TRUE(kc.find_generic_password({std::nullopt, "svc", "other"}));
  EXPECT_TRUE(kc.set_generic_password(kItem, "y"));
  kc.clear_failures();
  EXPECT_EQ(kc.find_generic_password(kItem)->value(), "y");
}

TEST(InMemoryKeychain, SecretThatIsNotUtf8ReadsAsBadEncoding) {
  InMemoryKeychain kc;
  kc.put_raw(kItem, {0x61, 0xff});
  auto found = kc.find_generic_password(kItem);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind, KeychainError::Kind::BadEncoding);
  EXPECT_EQ(kc.item_count(), 1u);
}

}  // namespace
}  // namespace vantorel::platform
