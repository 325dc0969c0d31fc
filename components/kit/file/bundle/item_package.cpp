// Packing and unpacking doc and template bundles. Both kinds take the same steps; what differs
// (how the bundle is read, the pack file's extension, and how each failure is reported) is
// gathered in one traits type per kind.

#include <fmt/format.h>

#include "components/base/text/utf8.h"
#include "components/kit/file/bundle/package.h"
#include "components/kit/file/pack/pack_util.h"
#include "components/kit/file/pack/sevenz_pack.h"
#include "components/kit/file/record_files.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using clip::IoError;
using template_::TemplateError;

struct DocKind {
  using Bundle = doc::ClipDocBundle;
  using Item = doc::ClipDoc;
  using Error = doc::Error;
  using Package = ClipDdaRireage;
  static constexpr std::string_view kExt = pack::kDocPackExt;
  static constexpr std::string_view kLogKind = "doc";

  static std::expected<Item, Error> load(const Bundle& b) { return b.load_doc(); }
  static std::expected<Bundle, Error> open(const fs::path& p) { return Bundle::try_from(p); }
  static const std::string& id(const Item& item) { return item.id; }

  static Error load_failed(Error e) { return e; }
  static Error create_dir_failed(IoError e) { return e; }
  static Error artifact_failed(IoError e) { return e; }
  static Error create_file_failed(IoError e) { return e; }
  static Error compress_failed(pack::Error e) { return e; }
  static Error inspect_failed(IoError e) { return e; }
  static Error bad_name(std::string text) { return Error::invalid_doc_bundle(std::move(text)); }
  static Error bad_id(const std::string& id) { return bad_name("Invalid doc id: " + id); }
};

struct TemplateKind {
  using Bundle = template_::ClipTemplateBundle;
  using Item = template_::Template;
  using Error = TemplateError;
  using Package = TemplateBundlePackage;
  static constexpr std::string_view kExt = pack::kTemplatePackExt;
  static constexpr std::string_view kLogKind = "template";

  static std::expected<Item, Error> load(const Bundle& b) { return b.load_template(); }
  static std::expected<Bundle, Error> open(const fs::path& p) { return Bundle::try_from(p); }
  static const std::string& id(const Item& item) { return item.id; }

  static Error load_failed(const Error& e) {
    return step("Failed to load template", e.to_string());
  }
  static Error create_dir_failed(const IoError& e) {
    return step("Failed to create directory", e.to_string());
  }
  static Error artifact_failed(const IoError& e) {
    return step("Failed to create artifact dir", e.to_string());
  }
  static Error create_file_failed(const IoError& e) {
    return step("Failed to create file", e.to_string());
  }
  static Error compress_failed(const pack::Error& e) {
    return step("Failed to compress", e.to_string());
  }
  static Error inspect_failed(IoError e) { return pack::Error(std::move(e)); }
  static Error bad_name(std::string text) { return TemplateError::other(std::move(text)); }
  static Error bad_id(const std::string& id) { return bad_name("Invalid template id: " + id); }

 private:
  static Error step(std::string_view what, const std::string& cause) {
    return TemplateError::other(fmt::format("{}: {}", what, cause));
  }
};

template <class K>
using Result = std::expected<typename K::Bundle, typename K::Error>;

template <class K>
std::expected<typename K::Package, typename K::Error> pack_bundle(
    const typename K::Bundle& bundle, const fs::path& dest,
    const std::optional<std::string>& password) {
  if (auto made = create_dir_all(dest); !made) {
    return std::unexpected(K::create_dir_failed(made.error()));
  }
  auto item = K::load(bundle);
  if (!item) return std::unexpected(K::load_failed(std::move(item.error())));
  // The id names the pack file; one that would lead out of the artifact directory is refused.
  if (!names_one_entry(K::id(*item))) return std::unexpected(K::bad_id(K::id(*item)));
  auto artifact = pack::prepare_artifact_dest(dest, pack::pack_file_name(K::id(*item), K::kExt));
  if (!artifact) return std::unexpected(K::artifact_failed(artifact.error()));
  if (password && !password->empty()) {
    if (auto packed = pack::compress_to_path_encrypted(bundle.path(), artifact->path, *password,
                                                       kDocTemplatePreset);
        !packed) {
      return std::unexpected(typename K::Error(std::move(packed.error())));
    }
  } else if (auto packed = compress_plain_file(bundle.path(), artifact->path, kDocTemplatePreset);
             !packed) {
    if (const auto* io = std::get_if<IoError>(&packed.error())) {
      return std::unexpected(K::create_file_failed(*io));
    }
    return std::unexpected(K::compress_failed(std::get<pack::Error>(packed.error())));
  }
  return typename K::Package{artifact->path, std::move(*item)};
}

template <class K>
Result<K> unpack_bundle(const fs::path& pack_path, const fs::path& target, const UnpackKeys& keys) {
  using Error = typename K::Error;
  auto is_stream = pack::is_vnpack_file(pack_path);
  if (!is_stream) return std::unexpected(K::inspect_failed(is_stream.error()));
  auto staging = StagingDir::create_beside(target);
  if (!staging) return std::unexpected(Error(pack::Error(staging.error())));
  std::optional<pack::KdfSelector> selector;
  if (*is_stream) {
    auto read = pack::unpack_vnpack(
        pack_path, staging->path(), keys.key_context ? &keys.key_context : nullptr,
        keys.expected_selector ? std::optional<std::string_view>(*keys.expected_selector)
                               : std::nullopt);
    if (!read) return std::unexpected(Error(std::move(read.error())));
    selector = *read;
  } else if (auto unpacked = pack::decompress_smart(pack_path, staging->path(), keys.password);
             !unpacked) {
    return std::unexpected(Error(std::move(unpacked.error())));
  }
  auto staged = K::open(staging->path());
  if (!staged) return std::unexpected(std::move(staged.error()));
  if (selector) {
    // A stream pack names its item in the header; what it carries must be that item.
    auto item = K::load(*staged);
    if (!item) return std::unexpected(std::move(item.error()));
    if (K::id(*item) != selector->to_string()) {
      return std::unexpected(Error(
          pack::Error::vnpack_identity_mismatch(std::string(selector->to_string()), K::id(*item))));
    }
  }
  auto summary = staged->summary();
  if (auto published = std::move(*staging).publish(target); !published) {
    return std::unexpected(Error(pack::Error(published.error().to_io_error())));
  }
  return typename K::Bundle(target, std::move(summary));
}

template <class K>
std::expected<typename K::Package, typename K::Error> pack_keyed(const ClipPackageService& service,
                                                                 const typename K::Bundle& bundle,
                                                                 const fs::path& dest) {
  auto item = K::load(bundle);
  if (!item) return std::unexpected(std::move(item.error()));
  const auto secret = service.derive_secret(K::id(*item));
  return pack_bundle<K>(bundle, dest,
                        secret ? std::optional(secret->archive_password) : std::nullopt);
}

template <class K>
Result<K> unpack_named(const ClipPackageService& service, const fs::path& pack_path,
                       const fs::path& target) {
  std::string name = pack_path.filename().string();
  if (!base::text::is_valid_utf8(name)) name.clear();
  const auto stem = pack_file_stem(pack_path, K::kExt);
  if (!stem) return std::unexpected(K::bad_name(fmt::format("not a {}: {}", K::kExt, name)));
  if (!base::text::is_valid_utf8(*stem)) {
    return std::unexpected(K::bad_name("invalid filename: " + name));
  }
  const UnpackKeys keys = service.unpack_keys(*stem);
  auto bundle = unpack_bundle<K>(pack_path, target, keys);
  if (!bundle) {
    service.log_unpack_failure(K::kLogKind, *stem, pack_path, keys.password.has_value(),
                               bundle.error().to_string(), false);
  }
  return bundle;
}

}  // namespace

std::expected<ClipDdaRireage, doc::Error> pack_doc_bundle_to_path(
    const doc::ClipDocBundle& bundle, const fs::path& dest,
    const std::optional<std::string>& password) {
  return pack_bundle<DocKind>(bundle, dest, password);
}

std::expected<doc::ClipDocBundle, doc::Error> unpack_doc_bundle_from_path(const fs::path& pack_path,
                                                                          const fs::path& target,
                                                                          const UnpackKeys& keys) {
  return unpack_bundle<DocKind>(pack_path, target, keys);
}

std::expected<TemplateBundlePackage, TemplateError> pack_template_bundle_to_path(
    const template_::ClipTemplateBundle& bundle, const fs::path& dest,
    const std::optional<std::string>& password) {
  return pack_bundle<TemplateKind>(bundle, dest, password);
}

std::expected<template_::ClipTemplateBundle, TemplateError> unpack_template_bundle_from_path(
    const fs::path& pack_path, const fs::path& target, const UnpackKeys& keys) {
  return unpack_bundle<TemplateKind>(pack_path, target, keys);
}

std::expected<ClipDdaRireage, doc::Error> ClipPackageService::pack_doc(
    const doc::ClipDocBundle& bundle, const fs::path& dest) const {
  return pack_keyed<DocKind>(*this, bundle, dest);
}

std::expected<doc::ClipDocBundle, doc::Error> ClipPackageService::unpack_doc(
    const fs::path& pack_path, const fs::path& target) const {
  return unpack_named<DocKind>(*this, pack_path, target);
}

std::expected<TemplateBundlePackage, TemplateError> ClipPackageService::pack_template(
    const template_::ClipTemplateBundle& bundle, const fs::path& dest) const {
  return pack_keyed<TemplateKind>(*this, bundle, dest);
}

std::expected<template_::ClipTemplateBundle, TemplateError> ClipPackageService::unpack_template(
    const fs::path& pack_path, const fs::path& target) const {
  return unpack_named<TemplateKind>(*this, pack_path, target);
}

}  // namespace vantorel::kit::file::bundle
