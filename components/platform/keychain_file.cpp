#include "components/platform/keychain_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "components/base/error/try.h"
#include "components/base/fs/atomic_file.h"
#include "components/base/fs/fd.h"
#include "components/base/text/utf8.h"

namespace vantorel::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFormat = 1;
constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;

KeychainError failure(std::string detail) {
  return {KeychainError::Kind::PlatformFailure, std::move(detail)};
}
KeychainError refused(std::string detail) {
  return {KeychainError::Kind::NoStorageAccess, std::move(detail)};
}
KeychainError os_failure(std::string_view what, const fs::path& path, int err) {
  return failure(fmt::format("{} {}: {}", what, path.string(), std::strerror(err)));
}

// The directory must be a real directory of this user, closed to everyone else.
std::expected<void, KeychainError> check_directory(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(os_failure("stat", dir, errno));
  if (!S_ISDIR(st.st_mode)) {
    return std::unexpected(refused(fmt::format("{} is not a directory", dir.string())));
  }
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(refused(
        fmt::format("{} belongs to user id {}, not to this user", dir.string(), st.st_uid)));
  }
  if ((st.st_mode & 07777) != kDirMode && ::chmod(dir.c_str(), kDirMode) != 0) {
    return std::unexpected(refused(
        fmt::format("cannot restrict {} to its owner: {}", dir.string(), std::strerror(errno))));
  }
  return {};
}

void wipe(std::string& s) {
  base::secure_zero(std::span(reinterpret_cast<std::uint8_t*>(s.data()), s.size()));
}

}  // namespace

// Serialises every read-modify-write of the file: the mutex among threads of this process, an
// exclusive flock on a lock file beside it among processes.
class FileKeychain::Lock {
 public:
  static std::expected<std::unique_ptr<Lock>, KeychainError> take(FileKeychain& owner) {
    std::unique_lock guard(owner.mutex_);
    VANTOREL_TRY(check_directory(owner.dir_));
    const fs::path path = owner.dir_ / ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) return std::unexpected(os_failure("open", path, errno));
    auto lock = std::unique_ptr<Lock>(new Lock(std::move(guard), fd));
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return std::unexpected(os_failure("lock", path, errno));
    }
    return lock;
  }

 private:
  Lock(std::unique_lock<std::mutex> guard, int fd) : guard_(std::move(guard)), fd_(fd) {}

  std::unique_lock<std::mutex> guard_;
  base::UniqueFd fd_;  // closing it releases the flock
};

FileKeychain::FileKeychain(fs::path dir) : dir_(std::move(dir)), file_(dir_ / "items.json") {}

std::expected<std::shared_ptr<FileKeychain>, KeychainError> FileKeychain::open(
    const fs::path& dir) {
  std::error_code ec;
  if (dir.has_parent_path()) {
    fs::create_directories(dir.parent_path(), ec);
    if (ec) {
      return std::unexpected(failure(
          fmt::format("create directory {}: {}", dir.parent_path().string(), ec.message())));
    }
  }
  if (::mkdir(dir.c_str(), kDirMode) != 0 && errno != EEXIST) {
    return std::unexpected(os_failure("create directory", dir, errno));
  }
  VANTOREL_TRY(check_directory(dir));
  auto keychain = std::shared_ptr<FileKeychain>(new FileKeychain(dir));
  // Reading once up front reports a foreign or damaged file now rather than at first use.
  // Held to the end of the scope.
  auto lock = VANTOREL_TRY(Lock::take(*keychain));
  VANTOREL_TRY(keychain->load());
  return keychain;
}

std::expected<FileKeychain::Items, KeychainError> FileKeychain::load() const {
  base::UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return Items{};
    if (errno == ELOOP) {
      return std::unexpected(refused(fmt::format("{} is a symbolic link", file_.string())));
    }
    return std::unexpected(os_failure("open", file_, errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(os_failure("stat", file_, errno));
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(refused(fmt::format("{} is not a regular file", file_.string())));
  }
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(refused(
        fmt::format("{} belongs to user id {}, not to this user", file_.string(), st.st_uid)));
  }
  if ((st.st_mode & 07777) != kFileMode && ::fchmod(fd.get(), kFileMode) != 0) {
    return std::unexpected(refused(
        fmt::format("cannot restrict {} to its owner: {}", file_.string(), std::strerror(errno))));
  }
  std::string text;
  if (!base::read_to_end(fd.get(), text)) {
    const int err = errno;
    wipe(text);
    return std::unexpected(os_failure("read", file_, err));
  }

  auto damaged = [&](std::string why) {
    wipe(text);
    return std::unexpected(
        failure(fmt::format("keychain file {} is damaged: {}", file_.string(), why)));
  };
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return damaged("not a JSON object");
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_number_unsigned()) return damaged("no format number");
  if (format->get<std::uint64_t>() > kFormat) {
    wipe(text);
    return std::unexpected(
        failure(fmt::format("keychain file {} has format {}, newer than this program's {}",
                            file_.string(), format->get<std::uint64_t>(), kFormat)));
  }
  auto list = doc.find("items");
  if (list == doc.end() || !list->is_array()) return damaged("no item list");
  Items items;
  for (const auto& item : *list) {
    if (!item.is_object()) return damaged("an item is not an object");
    auto field = [&](const char* name) -> const nlohmann::json* {
      auto it = item.find(name);
      return it != item.end() && it->is_string() ? &*it : nullptr;
    };
    const auto *domain = field("domain"), *service = field("service"), *account = field("account"),
               *secret = field("secret_hex");
    if (!domain || !service || !account || !secret) return damaged("an item lacks a field");
    auto bytes = base::from_hex(secret->get_ref<const std::string&>());
    if (!bytes) return damaged("an item's secret is not hexadecimal");
    items[{*domain, *service, *account}] = std::move(*bytes);
  }
  wipe(text);
  return items;
}

std::expected<void, KeychainError> FileKeychain::save(const Items& items) const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [key, secret] : items) {
    const auto& [domain, service, account] = key;
    list.push_back({{"domain", domain},
                    {"service", service},
                    {"account", account},
                    {"secret_hex", base::to_hex(secret)}});
  }
  nlohmann::ordered_json doc = {{"format", kFormat}, {"items", std::move(list)}};
  std::string text;
  try {
    text = doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(KeychainError{KeychainError::Kind::InvalidAttribute,
                                         fmt::format("not UTF-8: {}", e.what())});
  }
  text.push_back('\n');
  auto written = base::write_file_atomic(file_, base::as_bytes(text), {.mode = kFileMode});
  wipe(text);
  if (!written) return std::unexpected(failure(written.error().to_string()));
  return {};
}

std::expected<std::optional<std::string>, KeychainError> FileKeychain::find_generic_password(
    const KeychainItemId& id) {
  VANTOREL_TRY(validate_item_id(id));
  // Held to the end of the scope.
  auto lock = VANTOREL_TRY(Lock::take(*this));
  auto items = VANTOREL_TRY(load());
  std::optional<std::string> found;
  auto it = items.find({std::string(id.effective_domain()), id.service, id.account});
  if (it != items.end()) {
    if (auto bad = base::text::validate_utf8(it->second)) {
      return std::unexpected(KeychainError{KeychainError::Kind::BadEncoding, bad->to_string()});
    }
    found = std::string(base::as_chars(it->second));
  }
  for (auto& [key, secret] : items) base::secure_zero(secret);
  return found;
}

std::expected<void, KeychainError> FileKeychain::set_generic_password(const KeychainItemId& id,
                                                                      std::string_view secret) {
  VANTOREL_TRY(validate_item_id(id));
  // Held to the end of the scope.
  auto lock = VANTOREL_TRY(Lock::take(*this));
  auto items = VANTOREL_TRY(load());
  auto bytes = base::as_bytes(secret);
  items[{std::string(id.effective_domain()), id.service, id.account}] =
      base::Bytes(bytes.begin(), bytes.end());
  auto saved = save(items);
  for (auto& [key, value] : items) base::secure_zero(value);
  return saved;
}

std::expected<bool, KeychainError> FileKeychain::delete_generic_password(const KeychainItemId& id) {
  VANTOREL_TRY(validate_item_id(id));
  // Held to the end of the scope.
  auto lock = VANTOREL_TRY(Lock::take(*this));
  auto items = VANTOREL_TRY(load());
  auto it = items.find({std::string(id.effective_domain()), id.service, id.account});
  bool removed = false;
  if (it != items.end()) {
    base::secure_zero(it->second);
    items.erase(it);
    removed = true;
  }
  auto saved = removed ? save(items) : std::expected<void, KeychainError>{};
  for (auto& [key, value] : items) base::secure_zero(value);
  if (!saved) return std::unexpected(saved.error());
  return removed;
}

}  // namespace vantorel::platform
