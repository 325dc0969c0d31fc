#pragma once

// Test-only: a keychain manager over an in-memory keychain and a fresh secrets directory, and
// the bincode layout in which earlier versions stored credentials, written field by field as an
// oracle independent of the readers under test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/base/codec/bincode.h"
#include "components/foundation/keychain/cloud_credentials.h"
#include "components/foundation/keychain/keychain_manager.h"
#include "components/platform/keychain_memory.h"
#include "tests/support/temp_dir.h"

namespace vantorel::foundation::keychain {

inline constexpr std::string_view kService = "H3T8N5V2LB.app.vantorel.v1";

class KeychainManagerFixture : public ::testing::Test {
 protected:
  std::shared_ptr<KeychainManager> make() {
    auto manager = KeychainManager::create(keychain_, std::nullopt, std::string(kService), dir_);
    EXPECT_TRUE(manager) << manager.error().to_string();
    return manager ? *manager : nullptr;
  }

  platform::KeychainItemId item(std::string account) {
    return {std::nullopt, std::string(kService), std::move(account)};
  }

  vantorel::testing::TempDir root_;
  std::filesystem::path dir_ = root_ / "secrets";
  std::shared_ptr<platform::InMemoryKeychain> keychain_ =
      std::make_shared<platform::InMemoryKeychain>();
};

// An S3 credential as bincode: token (access key, secret key, optional session token), then
// config (endpoint, region, bucket, use_ssl, force_path_style).
inline base::Bytes bincode_of(const S3Credential& c) {
  base::BincodeWriter w;
  w.write_string(c.token.access_key);
  w.write_string(c.token.secret_key);
  w.write_option_string(c.token.session_token);
  w.write_string(c.config.endpoint);
  w.write_string(c.config.region);
  w.write_string(c.config.bucket);
  w.write_bool(c.config.use_ssl);
  w.write_bool(c.config.force_path_style);
  return w.take();
}

}  // namespace vantorel::foundation::keychain
