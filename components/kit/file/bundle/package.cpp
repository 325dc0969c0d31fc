#include "components/kit/file/bundle/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/base/text/utf8.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/pack/pack_util.h"
#include "components/kit/file/pack/sevenz_pack.h"
#include "components/kit/file/pack/vnpack_writer.h"
#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using clip::IoError;

constexpr std::string_view kPackageTarget = "vantorel_kit::file::bundle::package";

using K = package::Error::Kind;
using C = foundation::errors::ClipErrorCode;

struct KindRow {
  K kind;
  std::string_view name;
  C code;  // Pack and Bundle take the code of what they wrap
};

constexpr base::error::KindTable<K, K::StripPrefix, KindRow> kKinds{{
    {K::Pack, "Pack", C::Internal},
    {K::Bundle, "Bundle", C::Internal},
    {K::Io, "Io", C::Internal},
    {K::InvalidFilename, "InvalidFilename", C::CorruptData},
    {K::StripPrefix, "StripPrefix", C::Internal},
}};

// Reports the bytes read through it, never decreasing.
class ProgressSource final : public pack::PackSource {
 public:
  ProgressSource(pack::PackSource& inner, ProgressSink on_progress)
      : inner_(inner), on_progress_(std::move(on_progress)) {}
  std::expected<void, IoError> rewind() override { return inner_.rewind(); }
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override {
    auto n = inner_.read(out);
    if (!n) return n;
    bytes_read_ = *n > std::numeric_limits<std::uint64_t>::max() - bytes_read_
                      ? std::numeric_limits<std::uint64_t>::max()
                      : bytes_read_ + *n;
    reported_ = std::max(reported_, bytes_read_);
    on_progress_(reported_);
    return n;
  }

 private:
  pack::PackSource& inner_;
  ProgressSink on_progress_;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t reported_ = 0;
};

std::expected<std::uint64_t, IoError> file_length(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

std::expected<void, std::variant<IoError, pack::Error>> compress_plain_file(const fs::path& dir,
                                                                            const fs::path& path,
                                                                            std::uint32_t preset) {
  base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return std::unexpected(IoError::from_errno(errno));
  base::sevenz::FileOutput out(fd.get());
  if (auto packed = pack::compress_only(dir, out, preset); !packed) {
    return std::unexpected(std::move(packed.error()));
  }
  if (!fd.close()) return std::unexpected(IoError::from_errno(errno));
  return {};
}

PackSecret::~PackSecret() {
  base::secure_zero(
      std::span(reinterpret_cast<std::uint8_t*>(archive_password.data()), archive_password.size()));
  base::secure_zero(
      std::span(reinterpret_cast<std::uint8_t*>(key_material.data()), key_material.size()));
}

std::string package::Error::to_string() const {
  return base::error::payload_text(kKinds.name(kind_), payload_);
}

std::string package::Error::debug_string() const {
  return base::error::payload_debug(kKinds.name(kind_), payload_);
}

foundation::errors::ClipErrorCode package::package_error_code(const Error& error) {
  if (const pack::Error* inner = error.pack_error()) return pack::pack_error_code(*inner);
  if (const bundle::Error* inner = error.bundle_error()) return bundle_error_code(*inner);
  return kKinds[error.kind()].code;
}

foundation::errors::Error package::to_kit_error(const Error& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Pack>(
      error, package_error_code(error));
}

BundlePreset bundle_preset(const ClipSummary& summary) {
  using pasteboard::uniform_type_identifiers::UTType;
  const UTType* data_type = UTType::from_identifier("public.data");
  BundlePreset out;
  bool incompressible = false;
  for (const auto& item : summary.content.items) {
    for (const auto& entry : item.entries) {
      const auto [type, size] = std::visit(
          [](const auto& kind) {
            return std::pair{kind.inner.descriptor.type, kind.inner.size};
          },
          entry.value);
      const UTType* row = UTType::from_identifier(type);
      if (row == nullptr) row = data_type;
      const auto [preset, cls] = pack::choose_lzma_preset_for_uti(*row, size);
      out.preset = std::max(out.preset, preset);
      incompressible = incompressible || cls == pack::ContentClass::Incompressible;
      out.total_size = size > std::numeric_limits<std::uint64_t>::max() - out.total_size
                           ? std::numeric_limits<std::uint64_t>::max()
                           : out.total_size + size;
    }
  }
  if (incompressible && out.preset > 4) out.preset = 4;
  return out;
}

std::expected<ClipPackage, package::Error> pack_to_path_with_secret(ClipBundle bundle,
                                                                    const fs::path& dest,
                                                                    const PackSecret* secret,
                                                                    VnPackWritePolicy policy) {
  const std::string id = bundle.summary().id;
  auto artifact = pack::prepare_artifact_dest(dest, pack::pack_file_name(id, pack::kClipPackExt));
  if (!artifact) return std::unexpected(package::Error(artifact.error()));
  const BundlePreset preset = bundle_preset(bundle.summary());
  bool stream = false;
  switch (policy) {
    case VnPackWritePolicy::FollowGlobalSwitch:
      stream = preset.preset == 0 && VNPACK_WRITE_ENABLED.load() &&
               preset.total_size >= VNPACK_MIN_SOURCE_BYTES;
      break;
    case VnPackWritePolicy::ForceSevenZ:
      stream = false;
      break;
    case VnPackWritePolicy::ForceVnPack:
      stream = true;
      break;
  }
  ClipPackage package{std::move(bundle), artifact->path, artifact->id, std::nullopt, std::nullopt};
  if (stream) {
    auto written = pack::compress_to_path_vnpack(package.bundle.path(), id, artifact->path, secret,
                                                 preset.total_size);
    if (!written) return std::unexpected(package::Error(written.error()));
    package.pack_len = written->size;
    package.pack_digest = written->digest;
    return package;
  }
  if (secret) {
    if (auto packed = pack::compress_to_path_encrypted(package.bundle.path(), artifact->path,
                                                       secret->archive_password, preset.preset);
        !packed) {
      return std::unexpected(package::Error(packed.error()));
    }
  } else if (auto packed =
                 compress_plain_file(package.bundle.path(), artifact->path, preset.preset);
             !packed) {
    return std::unexpected(
        std::visit([](auto& e) { return package::Error(std::move(e)); }, packed.error()));
  }
  return package;
}

std::expected<void, package::Error> ensure_selector_matches_inner_id(
    const pack::KdfSelector& selector, const fs::path& staging_path) {
  auto staged = ClipBundle::try_from(staging_path);
  if (!staged) return std::unexpected(package::Error(staged.error()));
  if (staged->summary().id != selector.to_string()) {
    return std::unexpected(package::Error(pack::Error::vnpack_identity_mismatch(
        std::string(selector.to_string()), staged->summary().id)));
  }
  return {};
}

std::expected<ClipBundle, package::Error> finish_unpack(StagingDir staging,
                                                        const fs::path& target) {
  std::error_code ec;
  if (!fs::is_directory(staging.path(), ec)) {
    return std::unexpected(package::Error(
        pack::Error(base::sevenz::Error{base::sevenz::Error::Kind::Corrupt, "Invalid archive"})));
  }
  auto staged = ClipBundle::try_from(staging.path());
  if (!staged) return std::unexpected(package::Error(staged.error()));
  ClipSummary summary = std::move(staged->summary());
  if (auto published = std::move(staging).publish(target); !published) {
    return std::unexpected(package::Error(published.error().to_io_error()));
  }
  return ClipBundle(target, std::move(summary));
}

std::expected<ClipBundle, package::Error> unpack_from_path_with_keys_and_progress(
    const fs::path& pack_path, const fs::path& target, const UnpackKeys& keys,
    const ProgressSink& progress) {
  auto staging = StagingDir::create_beside(target);
  if (!staging) return std::unexpected(package::Error(staging.error()));
  auto length = file_length(pack_path);
  if (!length) return std::unexpected(package::Error(length.error()));
  auto is_stream = pack::is_vnpack_file(pack_path);
  if (!is_stream) return std::unexpected(package::Error(is_stream.error()));
  if (*is_stream) {
    base::UniqueFd fd(::open(pack_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(package::Error(IoError::from_errno(errno)));
    pack::FilePackSource file(fd.get());
    // No report while reading claims completion; that one comes after the publish.
    const std::uint64_t cap = *length == 0 ? 0 : *length - 1;
    ProgressSource source(file, [&](std::uint64_t n) { progress(std::min(n, cap)); });
    auto selector = pack::decompress_vnpack(
        source, staging->path(), keys.key_context ? &keys.key_context : nullptr,
        keys.expected_selector ? std::optional<std::string_view>(*keys.expected_selector)
                               : std::nullopt);
    if (!selector) return std::unexpected(package::Error(selector.error()));
    if (auto matches = ensure_selector_matches_inner_id(*selector, staging->path()); !matches) {
      return std::unexpected(matches.error());
    }
  } else if (auto unpacked = pack::decompress_smart(pack_path, staging->path(), keys.password);
             !unpacked) {
    return std::unexpected(package::Error(unpacked.error()));
  }
  auto bundle = finish_unpack(std::move(*staging), target);
  if (!bundle) return bundle;
  progress(*length);
  return bundle;
}

std::expected<base::Bytes, package::Error> pack_to_bytes(
    ClipBundle bundle, const std::optional<std::string>& password) {
  const std::uint32_t preset = bundle_preset(bundle.summary()).preset;
  base::Bytes bytes;
  base::sevenz::MemoryOutput out(bytes);
  if (password && !password->empty()) {
    base::sevenz::WriterOptions options;
    const std::uint32_t effective = pack::effective_preset(preset, bundle.path());
    options.method = effective == 0 ? base::sevenz::WriterOptions::Method::Copy
                                    : base::sevenz::WriterOptions::Method::Lzma2;
    options.preset = std::min<std::uint32_t>(effective, 9);
    options.password = *password;
    auto writer = base::sevenz::Writer::create(out, std::move(options));
    if (!writer) return std::unexpected(package::Error(pack::Error(writer.error())));
    std::error_code ec;
    const fs::path root =
        fs::is_directory(bundle.path(), ec) ? bundle.path() : bundle.path().parent_path();
    if (auto added = pack::compress_path(bundle.path(), root, *writer); !added) {
      return std::unexpected(package::Error(added.error()));
    }
    if (auto done = writer->finish(); !done) {
      return std::unexpected(package::Error(
          pack::Error(IoError::custom(clip::IoErrorKind::kOther, done.error().detail))));
    }
    return bytes;
  }
  if (auto packed = pack::compress_only(bundle.path(), out, preset); !packed) {
    return std::unexpected(package::Error(packed.error()));
  }
  return bytes;
}

std::expected<ClipBundle, package::Error> unpack_from_bytes(
    base::Bytes bytes, const fs::path& target, const std::optional<std::string>& password) {
  auto staging = StagingDir::create_beside(target);
  if (!staging) return std::unexpected(package::Error(staging.error()));
  if (auto unpacked = pack::decompress_smart_reader(bytes, staging->path(), password); !unpacked) {
    return std::unexpected(package::Error(unpacked.error()));
  }
  return finish_unpack(std::move(*staging), target);
}

std::optional<std::string> pack_file_stem(const fs::path& pack_path, std::string_view ext) {
  const std::string name = pack_path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || std::string_view(name).substr(dot + 1) != ext) {
    return std::nullopt;
  }
  return name.substr(0, dot);
}

std::optional<std::string> pack_file_id(const fs::path& pack_path, std::string_view ext) {
  auto stem = pack_file_stem(pack_path, ext);
  if (!stem || !base::text::is_valid_utf8(*stem)) return std::nullopt;
  return stem;
}

ClipPackageService::ClipPackageService(std::string salt,
                                       std::shared_ptr<const PasswordProvider> provider,
                                       VnPackWritePolicy vnpack_write)
    : salt_(std::move(salt)), provider_(std::move(provider)), vnpack_write_(vnpack_write) {}

std::optional<PackSecret> ClipPackageService::derive_secret(std::string_view id) const {
  if (id.empty() || !provider_) return std::nullopt;
  std::optional<std::string> password = provider_->get_master_password();
  if (!password || password->empty()) return std::nullopt;
  PackSecret secret;
  secret.key_material = *password + salt_ + std::string(id);
  base::secure_zero(std::span(reinterpret_cast<std::uint8_t*>(password->data()), password->size()));
  secret.archive_password = base::blake3_hex(base::as_bytes(secret.key_material));
  secret.selector = std::string(id);
  return secret;
}

std::optional<std::string> ClipPackageService::vnpack_key_material(
    const pack::KdfSelector& selector) const {
  return realtime_key_material(selector.to_string());
}

std::optional<std::string> ClipPackageService::realtime_key_material(std::string_view id) const {
  auto secret = derive_secret(id);
  if (!secret) return std::nullopt;
  return secret->key_material;
}

std::expected<ClipPackage, package::Error> ClipPackageService::pack(ClipBundle bundle,
                                                                    const fs::path& dest) const {
  const auto secret = derive_secret(bundle.summary().id);
  return pack_to_path_with_secret(std::move(bundle), dest, secret ? &*secret : nullptr,
                                  vnpack_write_);
}

UnpackKeys ClipPackageService::unpack_keys(std::string_view id) const {
  UnpackKeys keys;
  if (auto secret = derive_secret(id)) keys.password = secret->archive_password;
  keys.key_context = [this](const pack::KdfSelector& selector) -> std::optional<base::Bytes> {
    auto material = vnpack_key_material(selector);
    if (!material) return std::nullopt;
    return base::Bytes(material->begin(), material->end());
  };
  keys.expected_selector = std::string(id);
  return keys;
}

void ClipPackageService::log_unpack_failure(std::string_view kind, std::string_view id,
                                            const fs::path& pack_path, bool pwd_derived,
                                            const std::string& error_text,
                                            bool with_vnpack_field) const {
  if (!base::log::enabled(base::log::Level::Debug, kPackageTarget)) return;
  const bool has_password = provider_ && provider_->get_master_password().has_value();
  const std::uint64_t bytes = file_length(pack_path).value_or(0);
  const std::string error = foundation::logging::redact_error_text(error_text);
  if (with_vnpack_field) {
    const bool is_vnpack = pack::is_vnpack_file(pack_path).value_or(false);
    base::log::debug(kPackageTarget,
                     {{"event", "unpack.failed"},
                      {"kind", kind},
                      {"clip", short_id(id)},
                      {"has_master_password", has_password},
                      {"pwd_derived", pwd_derived},
                      {"is_vnpack", is_vnpack},
                      {"bytes", bytes},
                      {"error", error}},
                     "");
  } else {
    base::log::debug(kPackageTarget,
                     {{"event", "unpack.failed"},
                      {"kind", kind},
                      {"clip", short_id(id)},
                      {"has_master_password", has_password},
                      {"pwd_derived", pwd_derived},
                      {"bytes", bytes},
                      {"error", error}},
                     "");
  }
}

std::expected<ClipBundle, package::Error> ClipPackageService::unpack(const fs::path& pack_path,
                                                                     const fs::path& target) const {
  const auto id = pack_file_id(pack_path, pack::kClipPackExt);
  if (!id) return std::unexpected(package::Error::invalid_filename());
  const UnpackKeys keys = unpack_keys(*id);
  auto bundle =
      unpack_from_path_with_keys_and_progress(pack_path, target, keys, [](std::uint64_t) {});
  if (!bundle) {
    log_unpack_failure("clip", *id, pack_path, keys.password.has_value(),
                       bundle.error().to_string(), true);
  }
  return bundle;
}

}  // namespace vantorel::kit::file::bundle
