#include "components/foundation/encrypted_store/encrypted_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/crypto/random.h"
#include "components/base/error/kind_table.h"
#include "components/base/error/try.h"
#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/base/text/display.h"
#include "components/base/text/utf8.h"

namespace vantorel::foundation::encrypted_store {
namespace {

namespace fs = std::filesystem;
using base::Bytes;
using base::ByteView;
using Kind = EncryptedStoreError::Kind;

constexpr std::array<std::uint8_t, 4> kMagic = {'E', 'S', 'V', '1'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kMinFileSize = kHeaderSize + kNonceSize + kTagSize;  // 45
static_assert(kNonceSize == 24 && kTagSize == 16 && kMinFileSize == 45);

// Key-derivation contexts: fixed for every store, one per derived key.
constexpr std::string_view kRecordKeyContext = "vantorel-es xchacha20poly1305 v1";
constexpr std::string_view kNameKeyContext = "vantorel-es blake3-names v1";
static_assert(kRecordKeyContext.size() == 32 && kNameKeyContext.size() == 27);

constexpr std::string_view kExtension = "es";
constexpr std::string_view kLogTarget = "encrypted_store";

EncryptedStoreError io(const fs::path& path, int err) {
  return {Kind::Io, path, std::strerror(err)};
}
EncryptedStoreError io(const fs::path& path, std::string detail) {
  return {Kind::Io, path, std::move(detail)};
}
EncryptedStoreError corrupt(const fs::path& path, std::string reason) {
  return {Kind::Corrupt, path, std::move(reason)};
}
EncryptedStoreError invalid_key(std::string reason) {
  return {Kind::InvalidMasterKey, {}, std::move(reason)};
}

void wipe(std::string& s) {
  base::secure_zero(std::span(reinterpret_cast<std::uint8_t*>(s.data()), s.size()));
}

// Whole content of a file; nullopt when it does not exist.
std::expected<std::optional<Bytes>, int> read_whole(const fs::path& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<Bytes>{};
    return std::unexpected(errno);
  }
  Bytes out;
  if (!base::read_to_end(fd.get(), out)) {
    const int err = errno;
    base::secure_zero(out);
    return std::unexpected(err);
  }
  return std::optional<Bytes>{std::move(out)};
}

// The extension as the text after the last dot; ".es" alone (a dot file) has none.
bool has_record_extension(std::string_view name) {
  if (name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == kExtension;
}

// Makes `dir` (and its parents) and closes it to everyone but its owner, this user. The checks
// and the mode change work on one open descriptor, so the directory cannot be swapped for
// another between them.
std::expected<void, EncryptedStoreError> prepare_directory(const fs::path& dir,
                                                           EncryptedStore::ChangeMode change_mode) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(io(dir, ec.message()));
  // A link in place of the directory could lead the secrets anywhere its maker chose.
  base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    // Linux answers ENOTDIR or ELOOP for a link; lstat tells a link from a plain file.
    struct stat link {};
    if (::lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return std::unexpected(io(dir, "the directory is a symbolic link"));
    }
    return std::unexpected(io(dir, err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(io(dir, errno));
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(
        io(dir, fmt::format("directory belongs to user id {}, not to this user", st.st_uid)));
  }
  if ((st.st_mode & 0777) != 0700) {
    // Some file systems have no permissions to change. The records stay sealed either way; only
    // their names, sizes and times are then visible to other processes of this user.
    if (const int err = change_mode(fd.get(), 0700); err != 0) {
      base::log::warn(kLogTarget, {{"event", "dir.restrict_failed"}, {"error", std::strerror(err)}},
                      "encryption still applies, directory open to other processes of the user");
    }
  }
  return {};
}

int change_mode_of_descriptor(int fd, unsigned mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

}  // namespace

namespace {

struct StoreErrorRow {
  EncryptedStoreError::Kind kind;
  std::string_view name;  // the snake_case name logs carry
  // The display text, with {path} and {detail} standing for the error's path and detail.
  std::string_view display;
};

using SK = EncryptedStoreError::Kind;

constexpr base::error::KindTable<SK, SK::Codec, StoreErrorRow> kStoreErrorKinds{{
    {SK::Io, "io", "i/o error at {path}: {detail}"},
    {SK::Decrypt, "decrypt", "decryption failed for {path} (wrong master key or tampered file)"},
    {SK::Encrypt, "encrypt", "encryption failed"},
    {SK::Corrupt, "corrupt", "corrupt store file {path}: {detail}"},
    {SK::InvalidMasterKey, "invalid_master_key", "invalid master key: {detail}"},
    {SK::KeyVault, "key_vault", "key vault error: {detail}"},
    {SK::Codec, "codec", "codec error: {detail}"},
}};

}  // namespace

std::string EncryptedStoreError::to_string() const {
  return fmt::format(fmt::runtime(kStoreErrorKinds[kind].display), fmt::arg("path", path.string()),
                     fmt::arg("detail", detail));
}

std::string_view EncryptedStoreError::kind_name() const { return kStoreErrorKinds.name(kind); }

// ---- MasterKey ----

MasterKey::MasterKey(MasterKey&& other) noexcept : bytes_(other.bytes_) {
  base::secure_zero(other.bytes_);
}

MasterKey& MasterKey::operator=(MasterKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    base::secure_zero(other.bytes_);
  }
  return *this;
}

MasterKey::~MasterKey() { base::secure_zero(bytes_); }

std::expected<MasterKey, EncryptedStoreError> MasterKey::from_hex(std::string_view text) {
  const std::string_view digits = base::text::trim_white_space(text);
  auto decoded = base::decode_hex(digits);
  if (!decoded) return std::unexpected(invalid_key(decoded.error()));
  if (decoded->size() != 32) {
    const std::size_t size = decoded->size();
    base::secure_zero(*decoded);
    return std::unexpected(invalid_key(fmt::format("expected 32 bytes, got {}", size)));
  }
  MasterKey key;
  std::copy(decoded->begin(), decoded->end(), key.bytes_.begin());
  base::secure_zero(*decoded);
  return key;
}

std::expected<MasterKey, EncryptedStoreError> MasterKey::load_or_create(KeyVault& vault) {
  auto stored = vault.get(kVaultName);
  if (!stored) return std::unexpected(EncryptedStoreError{Kind::KeyVault, {}, stored.error()});
  if (*stored) {
    auto key = from_hex(**stored);
    wipe(**stored);
    return key;
  }
  MasterKey key;
  base::random_fill(key.bytes_);
  std::string hex = base::to_hex(key.bytes_);
  auto saved = vault.set(kVaultName, hex);
  wipe(hex);
  if (!saved) return std::unexpected(EncryptedStoreError{Kind::KeyVault, {}, saved.error()});
  return key;
}

// ---- EncryptedStore ----

std::expected<EncryptedStore, EncryptedStoreError> EncryptedStore::open(fs::path directory,
                                                                        MasterKey master_key) {
  return open(std::move(directory), std::move(master_key), change_mode_of_descriptor);
}

std::expected<EncryptedStore, EncryptedStoreError> EncryptedStore::open(fs::path directory,
                                                                        MasterKey master_key,
                                                                        ChangeMode change_mode) {
  if (auto ready = prepare_directory(directory, change_mode); !ready) {
    return std::unexpected(ready.error());
  }
  EncryptedStore store;
  store.directory_ = std::move(directory);
  store.record_key_ = base::blake3_derive_key(kRecordKeyContext, master_key.bytes());
  store.name_key_ = base::blake3_derive_key(kNameKeyContext, master_key.bytes());
  // The master key is wiped when `master_key` goes out of scope here.
  return store;
}

EncryptedStore::EncryptedStore(EncryptedStore&& other) noexcept
    : directory_(std::move(other.directory_)),
      record_key_(other.record_key_),
      name_key_(other.name_key_) {
  base::secure_zero(other.record_key_);
  base::secure_zero(other.name_key_);
}

EncryptedStore& EncryptedStore::operator=(EncryptedStore&& other) noexcept {
  if (this != &other) {
    directory_ = std::move(other.directory_);
    record_key_ = other.record_key_;
    name_key_ = other.name_key_;
    base::secure_zero(other.record_key_);
    base::secure_zero(other.name_key_);
  }
  return *this;
}

EncryptedStore::~EncryptedStore() {
  base::secure_zero(record_key_);
  base::secure_zero(name_key_);
}

fs::path EncryptedStore::file_path(std::string_view key) const {
  const auto digest = base::blake3_keyed(name_key_, base::as_bytes(key));
  return directory_ / (base::to_hex(digest) + "." + std::string(kExtension));
}

std::expected<void, EncryptedStoreError> EncryptedStore::set(std::string_view key,
                                                             ByteView value) const {
  // A name that is not UTF-8 could be written but never read back; refuse it up front.
  if (auto bad = base::text::validate_utf8(key)) {
    return std::unexpected(
        EncryptedStoreError{Kind::Codec, {}, "key name is not valid UTF-8: " + bad->to_string()});
  }
  std::array<std::uint8_t, kNonceSize> nonce;
  base::random_fill(nonce);
  if (key.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(EncryptedStoreError{Kind::Encrypt, {}, {}});
  }
  const std::size_t plain_size = 4 + key.size() + value.size();
  if (plain_size > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) {
    return std::unexpected(EncryptedStoreError{Kind::Encrypt, {}, {}});
  }

  Bytes plaintext;
  plaintext.reserve(plain_size);
  const auto name_len = static_cast<std::uint32_t>(key.size());
  for (int shift = 24; shift >= 0; shift -= 8) {
    plaintext.push_back(static_cast<std::uint8_t>(name_len >> shift));
  }
  const auto name_bytes = base::as_bytes(key);
  plaintext.insert(plaintext.end(), name_bytes.begin(), name_bytes.end());
  plaintext.insert(plaintext.end(), value.begin(), value.end());

  Bytes file(kHeaderSize + kNonceSize + plain_size + kTagSize);
  std::copy(kMagic.begin(), kMagic.end(), file.begin());
  file[4] = kVersion;
  std::copy(nonce.begin(), nonce.end(), file.begin() + kHeaderSize);
  unsigned long long cipher_len = 0;
  const int sealed = crypto_aead_xchacha20poly1305_ietf_encrypt(
      file.data() + kHeaderSize + kNonceSize, &cipher_len, plaintext.data(), plaintext.size(),
      file.data(), kHeaderSize, nullptr, nonce.data(), record_key_.data());
  base::secure_zero(plaintext);
  if (sealed != 0) return std::unexpected(EncryptedStoreError{Kind::Encrypt, {}, {}});

  const fs::path target = file_path(key);
  const fs::path temp = directory_ / fmt::format(".tmp-{}", base::to_hex(base::random_bytes(8)));
  base::UniqueFd fd(
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return std::unexpected(io(temp, errno));
  if (!base::write_all(fd.get(), file) || !base::sync_fully(fd.get()) || !fd.close()) {
    const int err = errno;
    fd.close();
    ::unlink(temp.c_str());
    return std::unexpected(io(temp, err));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(io(target, err));
  }
  // Without this the rename itself may not survive a crash; a failure here changes nothing
  // the caller could act on.
  base::sync_directory(directory_);
  return {};
}

std::expected<StoredRecord, EncryptedStoreError> EncryptedStore::decrypt(const fs::path& path,
                                                                         ByteView bytes) const {
  if (bytes.size() < kMinFileSize) {
    return std::unexpected(corrupt(path, "file shorter than header + tag"));
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    return std::unexpected(corrupt(path, "bad magic"));
  }
  if (bytes[4] != kVersion) {
    return std::unexpected(corrupt(path, fmt::format("unsupported version {}", bytes[4])));
  }
  const auto nonce = bytes.subspan(kHeaderSize, kNonceSize);
  const auto sealed = bytes.subspan(kHeaderSize + kNonceSize);
  Bytes plain(sealed.size() - kTagSize);
  unsigned long long plain_len = 0;
  // libsodium compares the tag in constant time and writes nothing on a mismatch.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_len, nullptr, sealed.data(),
                                                 sealed.size(), bytes.data(), kHeaderSize,
                                                 nonce.data(), record_key_.data()) != 0) {
    return std::unexpected(EncryptedStoreError{Kind::Decrypt, path, {}});
  }
  auto fail = [&](std::string reason) {
    base::secure_zero(plain);
    return std::unexpected(corrupt(path, std::move(reason)));
  };
  if (plain.size() < 4) return fail("plaintext shorter than name length prefix");
  const std::uint64_t name_len = (std::uint64_t{plain[0]} << 24) | (std::uint64_t{plain[1]} << 16) |
                                 (std::uint64_t{plain[2]} << 8) | std::uint64_t{plain[3]};
  if (4 + name_len > plain.size()) return fail("plaintext shorter than declared name length");
  const ByteView name = ByteView(plain).subspan(4, name_len);
  if (auto bad = base::text::validate_utf8(name)) {
    return fail("key name is not valid UTF-8: " + bad->to_string());
  }
  StoredRecord record{std::string(base::as_chars(name)),
                      Bytes(plain.begin() + 4 + name_len, plain.end())};
  base::secure_zero(plain);
  return record;
}

std::expected<std::optional<Bytes>, EncryptedStoreError> EncryptedStore::get(
    std::string_view key) const {
  const fs::path path = file_path(key);
  auto content = read_whole(path);
  if (!content) return std::unexpected(io(path, content.error()));
  if (!*content) return std::optional<Bytes>{};
  auto record = VANTOREL_TRY(decrypt(path, **content));
  if (record.name != key) {
    const std::string reason =
        fmt::format("record holds key {}, expected {}", base::text::debug_quote(record.name),
                    base::text::debug_quote(key));
    base::secure_zero(record.value);
    return std::unexpected(corrupt(path, reason));
  }
  return std::optional<Bytes>{std::move(record.value)};
}

std::expected<std::optional<std::string>, EncryptedStoreError> EncryptedStore::get_str(
    std::string_view key) const {
  auto value = VANTOREL_TRY(get(key));
  if (!value) return std::optional<std::string>{};
  if (auto bad = base::text::validate_utf8(*value)) {
    base::secure_zero(*value);
    return std::unexpected(
        corrupt(file_path(key), "value is not valid UTF-8: " + bad->to_string()));
  }
  std::string text(base::as_chars(*value));
  base::secure_zero(*value);
  return std::optional<std::string>{std::move(text)};
}

bool EncryptedStore::contains(std::string_view key) const {
  struct stat st {};
  return ::stat(file_path(key).c_str(), &st) == 0;
}

std::expected<bool, EncryptedStoreError> EncryptedStore::delete_key(std::string_view key) const {
  const fs::path path = file_path(key);
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(io(path, errno));
}

std::expected<std::vector<std::string>, EncryptedStoreError> EncryptedStore::keys() const {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) {
    if (errno == ENOENT) return names;
    return std::unexpected(io(directory_, errno));
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{dir};
  std::vector<std::string> files;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) return std::unexpected(io(directory_, errno));
      break;
    }
    if (has_record_extension(entry->d_name)) files.emplace_back(entry->d_name);
  }
  for (const auto& file : files) {
    const fs::path path = directory_ / file;
    auto content = read_whole(path);
    if (!content) return std::unexpected(io(path, content.error()));
    if (!*content) continue;  // removed since the listing
    auto record = decrypt(path, **content);
    if (!record) {
      const std::string_view reason = record.error().kind == Kind::Decrypt ? "wrong_key_or_tampered"
                                      : record.error().kind == Kind::Corrupt ? "corrupt"
                                                                             : "other";
      base::log::warn(kLogTarget, {{"event", "record.skipped"}, {"reason", reason}},
                      "record left out of the key list");
      continue;
    }
    base::secure_zero(record->value);
    names.push_back(std::move(record->name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vantorel::foundation::encrypted_store
