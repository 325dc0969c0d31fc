#pragma once

// The package service: the one entry through which clip bundles become single pack files (7z, or
// the stream pack) and come back, keyed per item by a secret derived from the user's cloud
// encryption password. Unpacking always goes through a staging directory beside the target that
// is published only once the unpacked bundle opens, so a failed unpack never leaves a
// half-written bundle. Every operation is blocking file work; run it on the blocking pool. The
// service holds no mutable state and may be used from many threads at once.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "components/base/bytes.h"
#include "components/base/crypto/hash_blake3.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/pack/error.h"
#include "components/kit/file/pack/vnpack_reader.h"
#include "components/kit/file/staging.h"
#include "components/kit/file/template/bundle.h"

namespace vantorel::kit::file::bundle {

// Derived per item from the user's cloud encryption password and held only in memory for one
// operation: the password of an encrypted 7z pack, the key material of an encrypted stream pack,
// and the id it was derived for (the stream pack's selector).
struct PackSecret {
  std::string archive_password;
  std::string key_material;
  std::string selector;
  ~PackSecret();
};

// Supplies the user's current cloud encryption password. Implementations are thread-safe.
class PasswordProvider {
 public:
  virtual ~PasswordProvider() = default;
  // None when the user has set no password.
  virtual std::optional<std::string> get_master_password() const = 0;
};

enum class VnPackWritePolicy : std::uint8_t {
  FollowGlobalSwitch = 0,
  ForceSevenZ = 1,
  ForceVnPack = 2
};

// Whether FollowGlobalSwitch may write stream packs; nothing turns it on.
inline std::atomic<bool> VNPACK_WRITE_ENABLED{false};
// The least total content size for which FollowGlobalSwitch writes a stream pack.
inline constexpr std::uint64_t VNPACK_MIN_SOURCE_BYTES = 8'388'608;

namespace package {

class Error {
 public:
  enum class Kind : std::uint8_t { Pack, Bundle, Io, InvalidFilename, StripPrefix };

  Error(pack::Error e) : kind_(Kind::Pack), payload_(std::move(e)) {}      // NOLINT
  Error(bundle::Error e) : kind_(Kind::Bundle), payload_(std::move(e)) {}  // NOLINT
  Error(clip::IoError e) : kind_(Kind::Io), payload_(std::move(e)) {}      // NOLINT
  static Error invalid_filename() { return Error(Kind::InvalidFilename, std::monostate{}); }
  static Error strip_prefix(std::string text) { return Error(Kind::StripPrefix, std::move(text)); }

  Kind kind() const { return kind_; }
  const pack::Error* pack_error() const { return std::get_if<pack::Error>(&payload_); }
  const bundle::Error* bundle_error() const { return std::get_if<bundle::Error>(&payload_); }
  // Every variant but InvalidFilename carries its source.
  bool has_source() const { return kind_ != Kind::InvalidFilename; }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  using Payload =
      std::variant<std::monostate, pack::Error, bundle::Error, clip::IoError, std::string>;
  Error(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  Payload payload_;
};

// The code the user interface sees for a package failure: Pack and Bundle by the codes of what
// they wrap, InvalidFilename corrupt_data, Io and StripPrefix internal.
foundation::errors::ClipErrorCode package_error_code(const Error& error);

// The core library's error for a package failure: its Pack variant.
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace package

// The result of packing a clip.
struct ClipPackage {
  ClipBundle bundle;
  std::filesystem::path path;  // <artifact dir>/<id>.clippack
  std::string artifact_id;
  std::optional<std::uint64_t> pack_len;          // stream packs only
  std::optional<base::Blake3Digest> pack_digest;  // stream packs only
};

// What a stored cloud object says about being a clip pack.
class ClipPackageExt {
 public:
  virtual ~ClipPackageExt() = default;
  virtual bool is_clippack() const = 0;
};

// The keys of one unpack, all optional.
struct UnpackKeys {
  std::optional<std::string> password;    // of an encrypted 7z pack
  pack::KeyMaterialProvider key_context;  // of an encrypted stream pack
  std::optional<std::string> expected_selector;
};

using ProgressSink = std::function<void(std::uint64_t bytes)>;

// The highest preset among the entries of `summary` (lowered to 4 when some entry does not
// compress and it is above 4) and their total size (saturating).
struct BundlePreset {
  std::uint32_t preset = 0;
  std::uint64_t total_size = 0;
};
BundlePreset bundle_preset(const ClipSummary& summary);

// Packs the bundle into `<dest>/<artifact id>/<id>.clippack`: a 7z pack (encrypted with the
// secret's archive password when there is a secret) or, as the policy decides, a stream pack.
// Errors: Io (artifact directory, pack file), Pack. The bundle directory is untouched.
std::expected<ClipPackage, package::Error> pack_to_path_with_secret(
    ClipBundle bundle, const std::filesystem::path& dest, const PackSecret* secret,
    VnPackWritePolicy policy);

// Unpacks a 7z or stream pack into a staging directory beside `target`, checks a stream pack's
// bundle against its header, and publishes it at `target`. `progress` gets rising counts below
// the file length while a stream pack is read, then the full length once after success.
// Errors: Io, Pack, Bundle; the target is untouched on failure.
std::expected<ClipBundle, package::Error> unpack_from_path_with_keys_and_progress(
    const std::filesystem::path& pack_path, const std::filesystem::path& target,
    const UnpackKeys& keys, const ProgressSink& progress);

// Opens the bundle staged in `staging` and publishes it at `target`.
std::expected<ClipBundle, package::Error> finish_unpack(StagingDir staging,
                                                        const std::filesystem::path& target);

// The staged bundle must carry the id the stream pack's header declared.
std::expected<void, package::Error> ensure_selector_matches_inner_id(
    const pack::KdfSelector& selector, const std::filesystem::path& staging_path);

// A 7z pack of the bundle in memory (encrypted under a non-empty password).
std::expected<base::Bytes, package::Error> pack_to_bytes(
    ClipBundle bundle, const std::optional<std::string>& password);
// The bundle in `bytes` unpacked at `target` through a staging directory.
std::expected<ClipBundle, package::Error> unpack_from_bytes(
    base::Bytes bytes, const std::filesystem::path& target,
    const std::optional<std::string>& password);

// Writes a plain 7z pack of `dir` into a new (or truncated) file at `path` (0666 before the
// umask). Errors: the I/O error of creating or closing the file, or the compression's pack error.
std::expected<void, std::variant<clip::IoError, pack::Error>> compress_plain_file(
    const std::filesystem::path& dir, const std::filesystem::path& path, std::uint32_t preset);

// Docs and templates are always packed as 7z at this preset, whatever they hold.
inline constexpr std::uint32_t kDocTemplatePreset = 3;

// The result of packing a doc: `<artifact dir>/<id>.clipddarire` and the doc read while packing.
struct ClipDdaRireage {
  std::filesystem::path path;
  doc::ClipDoc doc;
};

// The result of packing a template: `<artifact dir>/<id>.cliptplpack` and the template read
// while packing.
struct TemplateBundlePackage {
  std::filesystem::path path;
  template_::Template template_;
};

// Packs the doc bundle into a fresh artifact directory in `dest` (created when missing): a 7z
// pack, encrypted under a non-empty `password`. Errors: Io (directories, the pack file), Pack,
// those of reading the doc, InvalidDocBundle "Invalid doc id: <id>" for an id that cannot name
// a file (see names_one_entry). The bundle directory is untouched.
std::expected<ClipDdaRireage, doc::Error> pack_doc_bundle_to_path(
    const doc::ClipDocBundle& bundle, const std::filesystem::path& dest,
    const std::optional<std::string>& password);
// Unpacks a 7z or stream pack of a doc bundle through a staging directory and publishes it at
// `target`, replacing what stands there; a stream pack must carry the doc its header names.
// Errors: Io (the pack cannot be inspected), Pack, and those of opening the staged bundle; the
// target is untouched on failure.
std::expected<doc::ClipDocBundle, doc::Error> unpack_doc_bundle_from_path(
    const std::filesystem::path& pack_path, const std::filesystem::path& target,
    const UnpackKeys& keys);
// As the doc operations, for templates. Errors: Other naming the failing step, Pack.
std::expected<TemplateBundlePackage, template_::TemplateError> pack_template_bundle_to_path(
    const template_::ClipTemplateBundle& bundle, const std::filesystem::path& dest,
    const std::optional<std::string>& password);
std::expected<template_::ClipTemplateBundle, template_::TemplateError>
unpack_template_bundle_from_path(const std::filesystem::path& pack_path,
                                 const std::filesystem::path& target, const UnpackKeys& keys);

class ClipPackageService {
 public:
  // Every device that exchanges packs must use the same salt (8 ASCII letters).
  static constexpr std::string_view kDefaultSalt = "Vantorel";

  ClipPackageService(std::string salt, std::shared_ptr<const PasswordProvider> provider,
                     VnPackWritePolicy vnpack_write = VnPackWritePolicy::FollowGlobalSwitch);

  // None for an empty id, or when the user has no (or an empty) password.
  std::optional<PackSecret> derive_secret(std::string_view id) const;
  std::optional<std::string> vnpack_key_material(const pack::KdfSelector& selector) const;
  std::optional<std::string> realtime_key_material(std::string_view id) const;

  // Packs a clip bundle keyed by its own id.
  std::expected<ClipPackage, package::Error> pack(ClipBundle bundle,
                                                  const std::filesystem::path& dest) const;
  // Unpacks "<id>.clippack" at `target`, keyed by that id. Errors: InvalidFilename (before
  // anything is created), those of unpack_from_path_with_keys_and_progress (logged).
  std::expected<ClipBundle, package::Error> unpack(const std::filesystem::path& pack_path,
                                                   const std::filesystem::path& target) const;

  // Packs a doc bundle keyed by the doc's id. Errors: those of pack_doc_bundle_to_path.
  std::expected<ClipDdaRireage, doc::Error> pack_doc(const doc::ClipDocBundle& bundle,
                                                     const std::filesystem::path& dest) const;
  // Unpacks "<id>.clipddarire" at `target`, keyed by that id. Errors: InvalidDocBundle for
  // another extension or a stem that is not UTF-8 (before anything is created), those of
  // unpack_doc_bundle_from_path (logged).
  std::expected<doc::ClipDocBundle, doc::Error> unpack_doc(
      const std::filesystem::path& pack_path, const std::filesystem::path& target) const;
  // As the doc operations, for templates and "<id>.cliptplpack"; a bad file name is Other.
  std::expected<TemplateBundlePackage, template_::TemplateError> pack_template(
      const template_::ClipTemplateBundle& bundle, const std::filesystem::path& dest) const;
  std::expected<template_::ClipTemplateBundle, template_::TemplateError> unpack_template(
      const std::filesystem::path& pack_path, const std::filesystem::path& target) const;

  // The keys of an unpack keyed by `id`.
  UnpackKeys unpack_keys(std::string_view id) const;

  // The failure record of an unpack: kind "clip", "doc" or "template".
  void log_unpack_failure(std::string_view kind, std::string_view id,
                          const std::filesystem::path& pack_path, bool pwd_derived,
                          const std::string& error_text, bool with_vnpack_field) const;

 private:
  std::string salt_;
  std::shared_ptr<const PasswordProvider> provider_;
  VnPackWritePolicy vnpack_write_;
};

// The id in a pack file name "<id>.<ext>": none when the extension differs (compared exactly,
// after the last dot that is not the first character) or the stem is not UTF-8.
std::optional<std::string> pack_file_id(const std::filesystem::path& pack_path,
                                        std::string_view ext);
// The stem of a pack file name "<stem>.<ext>" whatever its bytes; none when the extension
// differs.
std::optional<std::string> pack_file_stem(const std::filesystem::path& pack_path,
                                          std::string_view ext);

}  // namespace vantorel::kit::file::bundle
