#pragma once

// Readers of the JSON forms of the clip model, written once over the three inputs of
// components/base/json (JSON text, a parsed document, a buffered value). Each `read_*` takes a
// reader positioned at the value and returns the record or the reader's error. Enclosing readers
// of other components (bundle summaries, history items) compose them on their own input.
//
// Current forms are read first; where a union has an older form (paths, senders, storages,
// assets, entries: the payload wrapped as {"Variant": {"inner": ...}}), the value is buffered
// and the older form tried second, converted into the current record. When both fail only the
// union's name is reported ("data did not match any variant of untagged enum ClipEntryCompat").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/error/try.h"
#include "components/base/json/deserialize.h"
#include "components/clip/clip.h"

namespace vantorel::clip {

// The writers of the unions, in clip_json.cpp: each is read in several forms but written in one.
void write_json(std::string& out, const OsPath& path);
void write_json(std::string& out, ClipFileType type);
void write_json(std::string& out, const ClipDataStorage& storage);
void write_json(std::string& out, const ClipEntry& entry);
void write_json(std::string& out, const ClipApp& app);
void write_json(std::string& out, const ClipSender& sender);

}  // namespace vantorel::clip

namespace vantorel::clip::json {

namespace bj = base::json;

// The form of a union T: read by `read`, written by its write_json.
template <class T, class Read>
auto union_form(Read read) {
  return bj::codec(std::move(read),
                   [](std::string& out, const T& value) { write_json(out, value); });
}

// A variant record holding one member "inner" (the older union forms).
template <class X>
struct Inner {
  X inner;
};

template <class Info>
struct AppBody {
  Info info;
  std::optional<ClipDataStorage> icon;
};

// --- Leaves with one form ---------------------------------------------------------------------

inline const auto& descriptor_visitor() {
  static const auto v = bj::record<ClipDescriptor>(
      "ClipDescriptor", bj::field("type", &ClipDescriptor::type, bj::read_string));
  return v;
}

template <class D>
bj::Result<ClipDescriptor> read_descriptor(D& d) {
  return d.read_struct(descriptor_visitor());
}

inline const auto& file_id_visitor() {
  static const auto v =
      bj::record<ClipFileId>("ClipFileId", bj::field("query", &ClipFileId::query, bj::read_string));
  return v;
}

template <class D>
bj::Result<ClipFileId> read_file_id(D& d) {
  return d.read_struct(file_id_visitor());
}

inline constexpr std::string_view kFileTypeNames[] = {
    "Unknown", "unknown", "File", "file", "Directory", "directory", "Symlink", "symlink"};

template <class D>
bj::Result<ClipFileType> read_file_type(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipFileType> {
    auto index = VANTOREL_TRY(access.variant(kFileTypeNames));
    VANTOREL_TRY(access.unit());
    return static_cast<ClipFileType>(index / 2);
  });
}

// --- Paths (OsPathCompat) ----------------------------------------------------------------------

inline constexpr std::string_view kOsPathNames[] = {"unix", "Unix", "windows", "Windows"};

template <class D>
bj::Result<OsPath> read_os_path_current(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<OsPath> {
    auto index = VANTOREL_TRY(access.variant(kOsPathNames));
    auto text = VANTOREL_TRY(access.newtype(bj::read_string));
    return OsPath{index < 2 ? OsPath::Kind::kUnix : OsPath::Kind::kWindows, std::move(text)};
  });
}

inline constexpr std::string_view kLegacyOsPathNames[] = {"Unix", "unix", "Windows", "windows"};

inline const auto& legacy_path_body_visitor() {
  static const auto v = bj::struct_variant<Inner<std::string>>(
      "OsPath", bj::field("inner", &Inner<std::string>::inner, bj::read_string));
  return v;
}

template <class D>
bj::Result<OsPath> read_os_path_legacy(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<OsPath> {
    auto index = VANTOREL_TRY(access.variant(kLegacyOsPathNames));
    auto body = VANTOREL_TRY(access.struct_variant(legacy_path_body_visitor()));
    return OsPath{index < 2 ? OsPath::Kind::kUnix : OsPath::Kind::kWindows, std::move(body.inner)};
  });
}

template <class D>
bj::Result<OsPath> read_os_path(D& d) {
  return bj::read_untagged(
      d, "OsPathCompat", [](auto& b) { return read_os_path_current(b); },
      [](auto& b) { return read_os_path_legacy(b); });
}

// --- File references and assets ----------------------------------------------------------------

inline const auto& file_ref_visitor() {
  static const auto v = bj::record<ClipFileRef>(
      "ClipFileRef", bj::field("id", &ClipFileRef::id, bj::ref(file_id_visitor())),
      bj::field("path", &ClipFileRef::path,
                union_form<OsPath>([](auto& d) { return read_os_path(d); })),
      bj::field("type", &ClipFileRef::type,
                union_form<ClipFileType>([](auto& d) { return read_file_type(d); })),
      bj::field("size", &ClipFileRef::size, bj::read_u64));
  return v;
}

template <class D>
bj::Result<ClipFileRef> read_file_ref(D& d) {
  return d.read_struct(file_ref_visitor());
}

inline const auto& legacy_file_ref_visitor() {
  static const auto v = bj::record<ClipFileRef>(
      "ClipFileRef", bj::field("id", &ClipFileRef::id, [](auto& d) { return read_file_id(d); }),
      bj::field("path", &ClipFileRef::path, [](auto& d) { return read_os_path_legacy(d); }),
      bj::field("type", &ClipFileRef::type, [](auto& d) { return read_file_type(d); }),
      bj::field("size", &ClipFileRef::size, bj::read_u64));
  return v;
}

inline const auto& file_asset_visitor() {
  static const auto v = bj::record<ClipFileAsset>(
      "ClipFileAsset",
      bj::field("reference", &ClipFileAsset::reference, bj::ref(file_ref_visitor())),
      bj::field("file", &ClipFileAsset::file, bj::optional(bj::ref(file_ref_visitor())),
                bj::Presence::kOptional));
  return v;
}

inline const auto& legacy_file_asset_visitor() {
  static const auto v = bj::record<ClipFileAsset>(
      "ClipFileAsset",
      bj::field("reference", &ClipFileAsset::reference,
                [](auto& d) { return d.read_struct(legacy_file_ref_visitor()); }),
      bj::field("file", &ClipFileAsset::file,
                bj::optional([](auto& d) { return d.read_struct(legacy_file_ref_visitor()); }),
                bj::Presence::kOptional));
  return v;
}

template <class D>
bj::Result<ClipFileAsset> read_file_asset_current(D& d) {
  return d.read_struct(file_asset_visitor());
}

template <class D>
bj::Result<ClipFileAsset> read_file_asset_legacy(D& d) {
  return d.read_struct(legacy_file_asset_visitor());
}

// ClipFileAssetCompat.
template <class D>
bj::Result<ClipFileAsset> read_file_asset(D& d) {
  return bj::read_untagged(
      d, "ClipFileAssetCompat", [](auto& b) { return read_file_asset_current(b); },
      [](auto& b) { return read_file_asset_legacy(b); });
}

// --- Data storage (ClipDataStorageCompat) ------------------------------------------------------

inline constexpr auto read_bytes = [](auto& d) -> bj::Result<ClipBytes> {
  static const bj::VecVisitor visitor(bj::read_u8);
  auto bytes = VANTOREL_TRY(d.read_seq(visitor));
  return ClipBytes(std::move(bytes));
};

inline constexpr std::string_view kStorageNames[] = {"in_memory", "InMemory", "on_disk", "OnDisk"};
inline constexpr std::string_view kLegacyStorageNames[] = {"InMemory", "in_memory", "OnDisk",
                                                           "on_disk"};

template <class D>
bj::Result<ClipDataStorage> read_data_storage_current(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipDataStorage> {
    auto index = VANTOREL_TRY(access.variant(kStorageNames));
    if (index < 2) {
      auto bytes = VANTOREL_TRY(access.newtype(read_bytes));
      return ClipDataStorage::from_bytes(std::move(bytes));
    }
    auto asset = VANTOREL_TRY(access.newtype([](auto& b) { return read_file_asset_current(b); }));
    return ClipDataStorage::from_asset(std::move(asset));
  });
}

inline const auto& legacy_bytes_body_visitor() {
  static const auto v = bj::struct_variant<Inner<ClipBytes>>(
      "ClipDataStorage::InMemory", bj::field("inner", &Inner<ClipBytes>::inner, read_bytes));
  return v;
}

inline const auto& legacy_asset_body_visitor() {
  static const auto v = bj::struct_variant<Inner<ClipFileAsset>>(
      "ClipDataStorage::OnDisk", bj::field("inner", &Inner<ClipFileAsset>::inner,
                                           [](auto& d) { return read_file_asset_legacy(d); }));
  return v;
}

template <class D>
bj::Result<ClipDataStorage> read_data_storage_legacy(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipDataStorage> {
    auto index = VANTOREL_TRY(access.variant(kLegacyStorageNames));
    if (index < 2) {
      auto body = VANTOREL_TRY(access.struct_variant(legacy_bytes_body_visitor()));
      return ClipDataStorage::from_bytes(std::move(body.inner));
    }
    auto body = VANTOREL_TRY(access.struct_variant(legacy_asset_body_visitor()));
    return ClipDataStorage::from_asset(std::move(body.inner));
  });
}

// ClipDataStorageCompat.
template <class D>
bj::Result<ClipDataStorage> read_data_storage(D& d) {
  return bj::read_untagged(
      d, "ClipDataStorageCompat", [](auto& b) { return read_data_storage_current(b); },
      [](auto& b) { return read_data_storage_legacy(b); });
}

// null for no storage (an application's icon).
template <class D>
bj::Result<std::optional<ClipDataStorage>> read_optional_storage(D& d) {
  return d.read_option([](auto& inner) { return read_data_storage(inner); });
}

// --- Data, files and entries (ClipEntryCompat) -------------------------------------------------

inline const auto& data_visitor() {
  static const auto v = bj::record<ClipData>(
      "ClipData", bj::field("descriptor", &ClipData::descriptor, bj::ref(descriptor_visitor())),
      bj::field("storage", &ClipData::storage,
                union_form<ClipDataStorage>([](auto& d) { return read_data_storage(d); })));
  return v;
}

inline const auto& legacy_data_visitor() {
  static const auto v = bj::record<ClipData>(
      "ClipData",
      bj::field("descriptor", &ClipData::descriptor, [](auto& d) { return read_descriptor(d); }),
      bj::field("storage", &ClipData::storage,
                [](auto& d) { return read_data_storage_legacy(d); }));
  return v;
}

inline const auto& file_visitor() {
  // The asset is read in its older forms too, and written in the current one.
  static const auto v = bj::record<ClipFile>(
      "ClipFile", bj::field("descriptor", &ClipFile::descriptor, bj::ref(descriptor_visitor())),
      bj::field("asset", &ClipFile::asset,
                bj::codec([](auto& d) { return read_file_asset(d); },
                          [](std::string& out, const ClipFileAsset& asset) {
                            file_asset_visitor().write(out, asset);
                          })));
  return v;
}

inline const auto& legacy_file_visitor() {
  static const auto v = bj::record<ClipFile>(
      "ClipFile",
      bj::field("descriptor", &ClipFile::descriptor, [](auto& d) { return read_descriptor(d); }),
      bj::field("asset", &ClipFile::asset, [](auto& d) { return read_file_asset_legacy(d); }));
  return v;
}

template <class D>
bj::Result<ClipData> read_data(D& d) {
  return d.read_struct(data_visitor());
}

template <class D>
bj::Result<ClipFile> read_file(D& d) {
  return d.read_struct(file_visitor());
}

inline constexpr std::string_view kEntryNames[] = {"data", "Data", "file", "File"};

template <class D>
bj::Result<ClipEntry> read_entry_current(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipEntry> {
    auto index = VANTOREL_TRY(access.variant(kEntryNames));
    if (index < 2) {
      auto data = VANTOREL_TRY(access.newtype([](auto& b) { return read_data(b); }));
      return ClipEntry{std::move(data)};
    }
    auto file = VANTOREL_TRY(access.newtype([](auto& b) { return read_file(b); }));
    return ClipEntry{std::move(file)};
  });
}

inline const auto& legacy_entry_data_visitor() {
  static const auto v = bj::struct_variant<Inner<ClipData>>(
      "ClipEntry::Data", bj::field("inner", &Inner<ClipData>::inner,
                                   [](auto& d) { return d.read_struct(legacy_data_visitor()); }));
  return v;
}

inline const auto& legacy_entry_file_visitor() {
  static const auto v = bj::struct_variant<Inner<ClipFile>>(
      "ClipEntry::File", bj::field("inner", &Inner<ClipFile>::inner,
                                   [](auto& d) { return d.read_struct(legacy_file_visitor()); }));
  return v;
}

template <class D>
bj::Result<ClipEntry> read_entry_legacy(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipEntry> {
    auto index = VANTOREL_TRY(access.variant(kEntryNames));
    if (index < 2) {
      auto body = VANTOREL_TRY(access.struct_variant(legacy_entry_data_visitor()));
      return ClipEntry{std::move(body.inner)};
    }
    auto body = VANTOREL_TRY(access.struct_variant(legacy_entry_file_visitor()));
    return ClipEntry{std::move(body.inner)};
  });
}

// ClipEntryCompat.
template <class D>
bj::Result<ClipEntry> read_entry(D& d) {
  return bj::read_untagged(
      d, "ClipEntryCompat", [](auto& b) { return read_entry_current(b); },
      [](auto& b) { return read_entry_legacy(b); });
}

// --- Items and content -------------------------------------------------------------------------

inline const auto& item_visitor() {
  static const auto v = bj::record<ClipItem>(
      "ClipItem", bj::field("entries", &ClipItem::entries,
                            bj::vec(union_form<ClipEntry>([](auto& d) { return read_entry(d); }))));
  return v;
}

template <class D>
bj::Result<ClipItem> read_item(D& d) {
  return d.read_struct(item_visitor());
}

struct MillisForm {
  template <class D>
  bj::Result<EpochMillis> operator()(D& d) const {
    auto v = bj::read_u64(d);
    if (!v) return std::unexpected(std::move(v.error()));
    return EpochMillis::from_unsigned(*v);
  }
  // Content times are never before the epoch; a negative time from elsewhere is written as 0 so
  // that the output stays readable by the content reader.
  void write(std::string& out, EpochMillis v) const {
    bj::write_unsigned(out, v.clamped_unsigned());
  }
};
inline constexpr MillisForm read_millis;

inline const auto& content_visitor() {
  static const auto v = bj::record<ClipContent>(
      "ClipContent", bj::field("items", &ClipContent::items, bj::vec(bj::ref(item_visitor()))),
      bj::field("change_time", &ClipContent::change_time, read_millis),
      bj::field("change_count", &ClipContent::change_count, bj::read_u64),
      bj::field("types", &ClipContent::types, bj::optional(bj::read_u32),
                bj::Presence::kOptionalTrailing),
      bj::field("source_language", &ClipContent::source_language, bj::optional(bj::read_string),
                bj::Presence::kOptionalTrailing));
  return v;
}

template <class D>
bj::Result<ClipContent> read_content(D& d) {
  return d.read_struct(content_visitor());
}

// --- Applications ------------------------------------------------------------------------------

inline const auto& macos_app_visitor() {
  static const auto v = bj::record<ClipMacOSApp>(
      "ClipMacOSApp", bj::field("name", &ClipMacOSApp::name, bj::read_string),
      bj::field("bundle_id", &ClipMacOSApp::bundle_id, bj::read_string),
      bj::field("identifier", &ClipMacOSApp::identifier, bj::read_string));
  return v;
}

inline const auto& windows_app_visitor() {
  static const auto v = bj::record<ClipWindowsApp>(
      "ClipWindowsApp", bj::field("product_name", &ClipWindowsApp::product_name, bj::read_string),
      bj::field("company_name", &ClipWindowsApp::company_name, bj::read_string),
      bj::field("file_description", &ClipWindowsApp::file_description,
                bj::optional(bj::read_string), bj::Presence::kOptional),
      bj::field("identifier", &ClipWindowsApp::identifier, bj::read_string));
  return v;
}

inline const auto& linux_app_visitor() {
  static const auto v = bj::record<ClipLinuxApp>(
      "ClipLinuxApp", bj::field("name", &ClipLinuxApp::name, bj::read_string),
      bj::field("app_id", &ClipLinuxApp::app_id, bj::read_string),
      bj::field("identifier", &ClipLinuxApp::identifier, bj::read_string));
  return v;
}

inline const auto& android_app_visitor() {
  static const auto v = bj::record<ClipAndroidApp>(
      "ClipAndroidApp", bj::field("name", &ClipAndroidApp::name, bj::read_string),
      bj::field("package_name", &ClipAndroidApp::package_name, bj::read_string),
      bj::field("identifier", &ClipAndroidApp::identifier, bj::read_string));
  return v;
}

inline const auto& ios_app_visitor() {
  static const auto v =
      bj::record<ClipIOSApp>("ClipIOSApp", bj::field("name", &ClipIOSApp::name, bj::read_string),
                             bj::field("bundle_id", &ClipIOSApp::bundle_id, bj::read_string),
                             bj::field("identifier", &ClipIOSApp::identifier, bj::read_string));
  return v;
}

template <class D>
bj::Result<ClipMacOSApp> read_macos_app(D& d) {
  return d.read_struct(macos_app_visitor());
}
template <class D>
bj::Result<ClipWindowsApp> read_windows_app(D& d) {
  return d.read_struct(windows_app_visitor());
}
template <class D>
bj::Result<ClipLinuxApp> read_linux_app(D& d) {
  return d.read_struct(linux_app_visitor());
}
template <class D>
bj::Result<ClipAndroidApp> read_android_app(D& d) {
  return d.read_struct(android_app_visitor());
}
template <class D>
bj::Result<ClipIOSApp> read_ios_app(D& d) {
  return d.read_struct(ios_app_visitor());
}

template <class Info, class ReadInfo>
auto app_body_visitor(std::string_view name, ReadInfo read_info) {
  return bj::struct_variant<AppBody<Info>>(
      name, bj::field("info", &AppBody<Info>::info, read_info),
      bj::field(
          "icon", &AppBody<Info>::icon, [](auto& d) { return read_optional_storage(d); },
          bj::Presence::kOptional));
}

inline constexpr std::string_view kAppNames[] = {"MacOS",   "macOS", "macos", "Windows",
                                                 "windows", "Linux", "linux", "Android",
                                                 "android", "IOS",   "iOS",   "ios"};

template <class D>
bj::Result<ClipApp> read_app(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipApp> {
    auto index = VANTOREL_TRY(access.variant(kAppNames));
    auto build = [](auto body) -> bj::Result<ClipApp> {
      if (!body) return std::unexpected(std::move(body.error()));
      return ClipApp{std::move(body->info), std::move(body->icon)};
    };
    switch (index) {
      case 0:
      case 1:
      case 2: {
        static const auto v = app_body_visitor<ClipMacOSApp>(
            "ClipApp::MacOS", [](auto& r) { return read_macos_app(r); });
        return build(access.struct_variant(v));
      }
      case 3:
      case 4: {
        static const auto v = app_body_visitor<ClipWindowsApp>(
            "ClipApp::Windows", [](auto& r) { return read_windows_app(r); });
        return build(access.struct_variant(v));
      }
      case 5:
      case 6: {
        static const auto v = app_body_visitor<ClipLinuxApp>(
            "ClipApp::Linux", [](auto& r) { return read_linux_app(r); });
        return build(access.struct_variant(v));
      }
      case 7:
      case 8: {
        static const auto v = app_body_visitor<ClipAndroidApp>(
            "ClipApp::Android", [](auto& r) { return read_android_app(r); });
        return build(access.struct_variant(v));
      }
      default: {
        static const auto v =
            app_body_visitor<ClipIOSApp>("ClipApp::IOS", [](auto& r) { return read_ios_app(r); });
        return build(access.struct_variant(v));
      }
    }
  });
}

// --- Device, site, sender and source -----------------------------------------------------------

inline const auto& device_visitor() {
  static const auto v = bj::record<ClipDevice>(
      "ClipDevice", bj::field("id", &ClipDevice::id, bj::read_string),
      bj::field("name", &ClipDevice::name, bj::read_string),
      bj::field("model", &ClipDevice::model, bj::read_string),
      bj::field("os", &ClipDevice::os, bj::read_string),
      bj::field("type", &ClipDevice::type, bj::read_string),
      bj::field("ips", &ClipDevice::ips, bj::optional(bj::vec(bj::read_string)),
                bj::Presence::kOptional));
  return v;
}

template <class D>
bj::Result<ClipDevice> read_device(D& d) {
  return d.read_struct(device_visitor());
}

inline const auto& site_visitor() {
  static const auto v =
      bj::record<ClipSite>("ClipSite", bj::field("url", &ClipSite::url, bj::read_string));
  return v;
}

template <class D>
bj::Result<ClipSite> read_site(D& d) {
  return d.read_struct(site_visitor());
}

inline const auto& sms_sender_visitor() {
  static const auto v = bj::record<ClipSmsSender>(
      "ClipSmsSender", bj::field("phone", &ClipSmsSender::phone, bj::read_string));
  return v;
}

inline const auto& email_sender_visitor() {
  static const auto v = bj::record<ClipEmailSender>(
      "ClipEmailSender", bj::field("email", &ClipEmailSender::email, bj::read_string));
  return v;
}

inline constexpr std::string_view kSenderNames[] = {"sms", "email"};

template <class D>
bj::Result<ClipSender> read_sender_current(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipSender> {
    auto index = VANTOREL_TRY(access.variant(kSenderNames));
    if (index == 0) {
      auto sms =
          VANTOREL_TRY(access.newtype([](auto& b) { return b.read_struct(sms_sender_visitor()); }));
      return ClipSender{std::move(sms)};
    }
    auto email =
        VANTOREL_TRY(access.newtype([](auto& b) { return b.read_struct(email_sender_visitor()); }));
    return ClipSender{std::move(email)};
  });
}

inline const auto& legacy_sms_body_visitor() {
  static const auto v = bj::struct_variant<Inner<ClipSmsSender>>(
      "ClipSender::sms", bj::field("inner", &Inner<ClipSmsSender>::inner,
                                   [](auto& d) { return d.read_struct(sms_sender_visitor()); }));
  return v;
}

inline const auto& legacy_email_body_visitor() {
  static const auto v = bj::struct_variant<Inner<ClipEmailSender>>(
      "ClipSender::email", bj::field("inner", &Inner<ClipEmailSender>::inner, [](auto& d) {
        return d.read_struct(email_sender_visitor());
      }));
  return v;
}

template <class D>
bj::Result<ClipSender> read_sender_legacy(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipSender> {
    auto index = VANTOREL_TRY(access.variant(kSenderNames));
    if (index == 0) {
      auto body = VANTOREL_TRY(access.struct_variant(legacy_sms_body_visitor()));
      return ClipSender{std::move(body.inner)};
    }
    auto body = VANTOREL_TRY(access.struct_variant(legacy_email_body_visitor()));
    return ClipSender{std::move(body.inner)};
  });
}

// ClipSenderCompat.
template <class D>
bj::Result<ClipSender> read_sender(D& d) {
  return bj::read_untagged(
      d, "ClipSenderCompat", [](auto& b) { return read_sender_current(b); },
      [](auto& b) { return read_sender_legacy(b); });
}

inline const auto& source_visitor() {
  static const auto v = bj::record<ClipSource>(
      "ClipSource",
      bj::field("app", &ClipSource::app,
                bj::optional(union_form<ClipApp>([](auto& d) { return read_app(d); })),
                bj::Presence::kOptional),
      bj::field("site", &ClipSource::site, bj::optional(bj::ref(site_visitor())),
                bj::Presence::kOptional),
      bj::field("device", &ClipSource::device, bj::optional(bj::ref(device_visitor())),
                bj::Presence::kOptional),
      bj::field("sender", &ClipSource::sender,
                bj::optional(union_form<ClipSender>([](auto& d) { return read_sender(d); })),
                bj::Presence::kOptional));
  return v;
}

template <class D>
bj::Result<ClipSource> read_source(D& d) {
  return d.read_struct(source_visitor());
}

// --- The clip ----------------------------------------------------------------------------------

inline const auto& clip_visitor() {
  static const auto v =
      bj::record<Clip>("Clip", bj::field("source", &Clip::source, bj::ref(source_visitor())),
                       bj::field("content", &Clip::content, bj::ref(content_visitor())));
  return v;
}

}  // namespace vantorel::clip::json
