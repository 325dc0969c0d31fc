// The behaviour every keychain backend shares, run against each of them.

#include "components/platform/keychain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "components/base/crypto/random.h"
#include "components/base/log/capture_sink.h"
#include "components/platform/keychain_file.h"
#include "components/platform/keychain_memory.h"
#include "components/platform/keychain_secret_service.h"
#include "tests/support/subprocess.h"

namespace vantorel::platform {
namespace {

namespace fs = std::filesystem;

// A private session bus with a Secret Service on it, for as long as the object lives. Starts
// nothing when dbus-daemon or gnome-keyring-daemon is missing. Both daemons get a home, XDG
// directories and runtime directory of their own, so the user's keyrings and session bus are
// never touched, and both are children of the test process that die with it.
class PrivateSecretService {
 public:
  PrivateSecretService() {
    if (!testing::have_program("dbus-daemon") || !testing::have_program("gnome-keyring-daemon")) {
      why_not_ = "dbus-daemon or gnome-keyring-daemon not installed";
      return;
    }
    home_ = fs::temp_directory_path() / ("vantorel-keyring-" + base::to_hex(base::random_bytes(6)));
    fs::create_directories(home_ / "run");
    fs::permissions(home_ / "run", fs::perms::owner_all);
    const auto env = testing::environment_with(
        {"HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
         "XDG_CONFIG_HOME=" + (home_ / "config").string(),
         "XDG_CACHE_HOME=" + (home_ / "cache").string(),
         "XDG_STATE_HOME=" + (home_ / "state").string(),
         "XDG_RUNTIME_DIR=" + (home_ / "run").string()},
        {"DBUS_SESSION_BUS_ADDRESS"});
    auto bus = testing::ChildProcess::start(
        {.argv = {"dbus-daemon", "--session", "--nofork", "--print-address=1",
                  "--address=unix:path=" + (home_ / "run" / "bus").string()},
         .env = env});
    std::optional<std::string> address;
    if (bus) address = bus->read_line(std::chrono::seconds(15));
    if (!address || address->empty()) {
      why_not_ = "dbus-daemon did not start";
      return;
    }
    bus_.emplace(std::move(*bus));
    address_ = std::move(*address);
    auto keyring_env = env;
    keyring_env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    auto keyring = testing::ChildProcess::start(
        {.argv = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
         .env = std::move(keyring_env),
         .pipe_stdin = true,
         .stdout_file = "/dev/null"});
    // An empty password on standard input creates and unlocks the login collection.
    if (!keyring || !keyring->finish_input("\n")) {
      why_not_ = "gnome-keyring-daemon did not start";
      return;
    }
    keyring_.emplace(std::move(*keyring));
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_address_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // The daemon claims its bus name and unlocks the login collection a moment after it starts;
    // on a loaded machine the first request can come too early. Wait until a probe item
    // round-trips (bounded: a daemon that never answers skips the tests).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (probe()) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why_not_ = "the Secret Service did not answer";
  }
  ~PrivateSecretService() {
    if (old_address_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", old_address_->c_str(), 1);
    } else if (!address_.empty()) {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    keyring_.reset();
    bus_.reset();
    std::error_code ec;
    if (!home_.empty()) fs::remove_all(home_, ec);
  }
  bool ready() const { return ready_; }
  const std::string& why_not() const { return why_not_; }

 private:
  static bool probe() {
    auto keychain = SecretServiceKeychain::connect();
    if (!keychain) return false;
    const KeychainItemId id{std::nullopt, "vantorel.test.probe", "probe"};
    if (!(*keychain)->set_generic_password(id, "ok")) return false;
    auto back = (*keychain)->find_generic_password(id);
    bool answered = back && *back == std::optional<std::string>("ok");
    return (*keychain)->delete_generic_password(id).has_value() && answered;
  }

  fs::path home_;
  std::string address_;
  std::optional<std::string> old_address_;
  std::optional<testing::ChildProcess> bus_;
  std::optional<testing::ChildProcess> keyring_;
  bool ready_ = false;
  std::string why_not_;
};

struct Backend {
  std::string name;
  std::function<std::shared_ptr<Keychain>(const fs::path& temp)> make;
};

void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

// One private Secret Service per test process, started on first use and stopped at exit.
PrivateSecretService& shared_secret_service() {
  static PrivateSecretService service;
  return service;
}

class KeychainContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    temp_ = fs::temp_directory_path() / ("vantorel-kc-" + base::to_hex(base::random_bytes(6)));
    fs::create_directories(temp_);
    if (GetParam().name == "secret_service" && !shared_secret_service().ready()) {
      GTEST_SKIP() << shared_secret_service().why_not();
    }
    keychain_ = GetParam().make(temp_);
    ASSERT_NE(keychain_, nullptr);
  }
  void TearDown() override {
    keychain_.reset();
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }

  KeychainItemId item(std::string account, std::string service = "test.service") {
    return {std::nullopt, std::move(service), std::move(account)};
  }

  fs::path temp_;
  std::shared_ptr<Keychain> keychain_;
};

TEST_P(KeychainContract, MissingItemIsAbsentNotAnError) {
  auto found = keychain_->find_generic_password(item("never_set"));
  ASSERT_TRUE(found) << found.error().to_string();
  EXPECT_FALSE(found->has_value());
}

TEST_P(KeychainContract, SetTwiceKeepsOneItemWithTheSecondValue) {
  ASSERT_TRUE(keychain_->set_generic_password(item("device_id"), "first"));
  ASSERT_TRUE(keychain_->set_generic_password(item("device_id"), "second ✓"));
  auto found = keychain_->find_generic_password(item("device_id"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->value(), "second ✓");
  auto removed = keychain_->delete_generic_password(item("device_id"));
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  // One item only: after one delete nothing is left.
  EXPECT_FALSE(keychain_->find_generic_password(item("device_id"))->has_value());
  EXPECT_FALSE(*keychain_->delete_generic_password(item("device_id")));
}

TEST_P(KeychainContract, EmptySecretIsStoredAsEmpty) {
  ASSERT_TRUE(keychain_->set_generic_password(item("empty"), ""));
  auto found = keychain_->find_generic_password(item("empty"));
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(found->value(), "");
}

TEST_P(KeychainContract, ServicesDoNotSeeEachOthersItems) {
  ASSERT_TRUE(keychain_->set_generic_password(item("device_id", "service.a"), "a"));
  ASSERT_TRUE(keychain_->set_generic_password(item("device_id", "service.b"), "b"));
  EXPECT_EQ(keychain_->find_generic_password(item("device_id", "service.a"))->value(), "a");
  EXPECT_EQ(keychain_->find_generic_password(item("device_id", "service.b"))->value(), "b");
  EXPECT_FALSE(keychain_->find_generic_password(item("device_id", "service.c"))->has_value());
}

TEST_P(KeychainContract, AbsentDomainIsTheUserDomain) {
  ASSERT_TRUE(keychain_->set_generic_password(item("k"), "v"));
  KeychainItemId user{"User", "test.service", "k"};
  EXPECT_EQ(keychain_->find_generic_password(user)->value(), "v");
  KeychainItemId system{"System", "test.service", "k"};
  EXPECT_FALSE(keychain_->find_generic_password(system)->has_value());
}

TEST_P(KeychainContract, InvalidAttributesAreRefused) {
  for (const KeychainItemId& bad :
       {KeychainItemId{std::nullopt, "test.service", ""}, KeychainItemId{std::nullopt, "", "k"},
        KeychainItemId{"Nowhere", "test.service", "k"},
        KeychainItemId{std::nullopt, "test.service", std::string("a\0b", 3)}}) {
    auto set = keychain_->set_generic_password(bad, "v");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().kind, KeychainError::Kind::InvalidAttribute);
    auto found = keychain_->find_generic_password(bad);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind, KeychainError::Kind::InvalidAttribute);
    EXPECT_FALSE(keychain_->delete_generic_password(bad));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Backends, KeychainContract,
    ::testing::Values(Backend{"memory",
                              [](const fs::path&) { return std::make_shared<InMemoryKeychain>(); }},
                      Backend{"file",
                              [](const fs::path& temp) -> std::shared_ptr<Keychain> {
                                auto kc = FileKeychain::open(temp / "keychain");
                                return kc ? *kc : nullptr;
                              }},
                      Backend{"secret_service",
                              [](const fs::path&) -> std::shared_ptr<Keychain> {
                                auto kc = SecretServiceKeychain::connect();
                                if (!kc) ADD_FAILURE() << kc.error().to_string();
                                return kc ? *kc : nullptr;
                              }}),
    [](const auto& info) { return info.param.name; });

TEST(KeychainError, TextIsKeyringAndTheBackendsDescription) {
  EXPECT_EQ(
      (KeychainError{KeychainError::Kind::NoStorageAccess, "collection is locked"}).to_string(),
      "Keyring: no access to the keychain: collection is locked");
  EXPECT_EQ((KeychainError{KeychainError::Kind::Other, "odd"}).to_string(), "Keyring: odd");
}

// Sets an environment variable for the life of the object and puts the old value back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Without a bus address, the bus library looks for one in the runtime directory and then asks
// the X display's session for its bus: neither may lead to the user's session bus.
TEST(SecretServiceKeychain, WithoutASessionBusItIsUnreachable) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent-vantorel-runtime");
  ScopedEnv display("DISPLAY", nullptr);
  auto kc = SecretServiceKeychain::connect();
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().kind, KeychainError::Kind::NoStorageAccess);
}

TEST(SystemKeychain, FallsBackToTheFileStoreWithAWarning) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent-vantorel-runtime");
  ScopedEnv display("DISPLAY", nullptr);
  const fs::path data =
      fs::temp_directory_path() / ("vantorel-sys-" + base::to_hex(base::random_bytes(6)));
  base::log::ScopedLogCapture capture;
  auto system = open_system_keychain(data);
  ASSERT_TRUE(system) << system.error().to_string();
  EXPECT_TRUE(system->file_fallback);
  ASSERT_TRUE(system->keychain->set_generic_password({std::nullopt, "svc", "k"}, "v"));
  EXPECT_TRUE(fs::exists(data / "keychain" / "items.json"));
  auto warning = capture.sink().find_event("keychain.file_fallback");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->level, base::log::Level::Warn);
  EXPECT_EQ(*warning->field("path"), (data / "keychain" / "items.json").string());
  std::error_code ec;
  fs::remove_all(data, ec);
}

}  // namespace
}  // namespace vantorel::platform
