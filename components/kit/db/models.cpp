#include "components/kit/db/models.h"

#include <array>
#include <limits>
#include <variant>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/json/deserialize.h"
#include "components/base/json/writer.h"
#include "components/kit/clip_summary/clip_summary.h"

namespace vantorel::kit::db {

namespace bj = base::json;

namespace {

constexpr std::array<std::string_view, 3> kTypeTexts = {"clip", "doc", "template"};

std::int64_t clamp_to_signed(std::uint64_t v) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(v > kMax ? kMax : v);
}

// {"k1":"v1","k2":"v2"} with every value a string.
std::string json_object(std::initializer_list<std::pair<std::string_view, std::string_view>> kvs) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : kvs) {
    if (!first) out += ',';
    first = false;
    bj::write_string(out, key);
    out += ':';
    bj::write_string(out, value);
  }
  out += '}';
  return out;
}

std::string windows_json(const clip::ClipWindowsApp& app) {
  std::string out = "{";
  bj::write_string(out, "product_name");
  out += ':';
  bj::write_string(out, app.product_name);
  out += ',';
  bj::write_string(out, "company_name");
  out += ':';
  bj::write_string(out, app.company_name);
  out += ',';
  bj::write_string(out, "file_description");
  out += ':';
  if (app.file_description) {
    bj::write_string(out, *app.file_description);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

template <class T, class V>
Result<T> decode(const std::string& text, const V& visitor) {
  auto r = bj::from_text(text, [&visitor](auto& d) { return d.read_struct(visitor); });
  if (!r) return std::unexpected(Error::json(r.error().to_string()));
  return std::move(*r);
}

const auto& macos_visitor() {
  static const auto v = bj::record<ClipMacOSAppRecord>(
      "ClipMacOSAppRecord", bj::field("name", &ClipMacOSAppRecord::name, bj::read_string),
      bj::field("bundle_id", &ClipMacOSAppRecord::bundle_id, bj::read_string));
  return v;
}

const auto& windows_visitor() {
  static const auto v = bj::record<ClipWindowsAppRecord>(
      "ClipWindowsAppRecord",
      bj::field("product_name", &ClipWindowsAppRecord::product_name, bj::read_string),
      bj::field("company_name", &ClipWindowsAppRecord::company_name, bj::read_string),
      bj::field("file_description", &ClipWindowsAppRecord::file_description,
                bj::optional(bj::read_string), bj::Presence::kOptional));
  return v;
}

const auto& linux_visitor() {
  static const auto v = bj::record<ClipLinuxAppRecord>(
      "ClipLinuxAppRecord", bj::field("name", &ClipLinuxAppRecord::name, bj::read_string),
      bj::field("app_id", &ClipLinuxAppRecord::app_id, bj::read_string));
  return v;
}

const auto& android_visitor() {
  static const auto v = bj::record<ClipAndroidAppRecord>(
      "ClipAndroidAppRecord", bj::field("name", &ClipAndroidAppRecord::name, bj::read_string),
      bj::field("package_name", &ClipAndroidAppRecord::package_name, bj::read_string));
  return v;
}

const auto& ios_visitor() {
  static const auto v = bj::record<ClipIOSAppRecord>(
      "ClipIOSAppRecord", bj::field("name", &ClipIOSAppRecord::name, bj::read_string),
      bj::field("bundle_id", &ClipIOSAppRecord::bundle_id, bj::read_string));
  return v;
}

template <class T>
Result<clip::ClipApp> app_of(Result<T> record, auto build) {
  if (!record) return std::unexpected(std::move(record.error()));
  return clip::ClipApp{build(std::move(*record)), std::nullopt};
}

}  // namespace

std::string_view history_index_type_text(HistoryIndexType type) {
  return kTypeTexts[static_cast<std::size_t>(type)];
}

std::optional<HistoryIndexType> history_index_type_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kTypeTexts.size(); ++i) {
    if (kTypeTexts[i] == text) return static_cast<HistoryIndexType>(i);
  }
  return std::nullopt;
}

SyncIntent sync_intent_from_stored(std::int64_t stored) {
  return stored == 1 ? SyncIntent::Managed : SyncIntent::LocalOnly;
}

std::string_view upsert_result_name(UpsertResult result) {
  switch (result) {
    case UpsertResult::Inserted:
      return "Inserted";
    case UpsertResult::Updated:
      return "Updated";
    case UpsertResult::Unchanged:
      return "Unchanged";
  }
  return "Unchanged";
}

ClipRecord ClipRecord::from_summary(const clip_summary::ClipSummary& summary) {
  std::string item_ids;
  bool first_item = true;
  for (const auto& item : summary.content.items) {
    // An item without entries adds no (empty) segment.
    if (item.entries.empty()) continue;
    if (!first_item) item_ids += ';';
    first_item = false;
    bool first_entry = true;
    for (const auto& entry : item.entries) {
      if (!first_entry) item_ids += ',';
      first_entry = false;
      item_ids += entry.id();
    }
  }
  return ClipRecord{
      .id = summary.id,
      .change_time = clamp_to_signed(summary.content.change_time),
      .change_count = clamp_to_signed(summary.content.change_count),
      .item_ids = std::move(item_ids),
      .source_language = summary.content.source_language,
  };
}

ClipAppRecord ClipAppRecord::from_app(const clip::ClipApp& app) {
  ClipAppRecord record{.id = app.identifier()};
  std::visit(
      [&record](const auto& info) {
        using T = std::decay_t<decltype(info)>;
        if constexpr (std::is_same_v<T, clip::ClipMacOSApp>) {
          record.macos = json_object({{"name", info.name}, {"bundle_id", info.bundle_id}});
        } else if constexpr (std::is_same_v<T, clip::ClipWindowsApp>) {
          record.windows = windows_json(info);
        } else if constexpr (std::is_same_v<T, clip::ClipLinuxApp>) {
          record.linux = json_object({{"name", info.name}, {"app_id", info.app_id}});
        } else if constexpr (std::is_same_v<T, clip::ClipAndroidApp>) {
          record.android = json_object({{"name", info.name}, {"package_name", info.package_name}});
        } else {
          record.ios = json_object({{"name", info.name}, {"bundle_id", info.bundle_id}});
        }
      },
      app.info);
  return record;
}

Result<clip::ClipApp> clip_app_from_record(const ClipAppRecord& record) {
  if (record.macos) {
    return app_of(decode<ClipMacOSAppRecord>(*record.macos, macos_visitor()),
                  [](ClipMacOSAppRecord r) {
                    return clip::ClipMacOSApp::create(std::move(r.name), std::move(r.bundle_id));
                  });
  }
  if (record.windows) {
    return app_of(decode<ClipWindowsAppRecord>(*record.windows, windows_visitor()),
                  [](ClipWindowsAppRecord r) {
                    return clip::ClipWindowsApp::create(std::move(r.product_name),
                                                        std::move(r.company_name),
                                                        std::move(r.file_description));
                  });
  }
  if (record.linux) {
    return app_of(decode<ClipLinuxAppRecord>(*record.linux, linux_visitor()),
                  [](ClipLinuxAppRecord r) {
                    return clip::ClipLinuxApp::create(std::move(r.name), std::move(r.app_id));
                  });
  }
  if (record.android) {
    return app_of(decode<ClipAndroidAppRecord>(*record.android, android_visitor()),
                  [](ClipAndroidAppRecord r) {
                    return clip::ClipAndroidApp::create(std::move(r.name),
                                                        std::move(r.package_name));
                  });
  }
  if (record.ios) {
    return app_of(decode<ClipIOSAppRecord>(*record.ios, ios_visitor()), [](ClipIOSAppRecord r) {
      return clip::ClipIOSApp::create(std::move(r.name), std::move(r.bundle_id));
    });
  }
  return std::unexpected(Error::invalid_clip_app_record(record.id));
}

std::string site_id(std::string_view url) { return base::blake3_hex(base::as_bytes(url)); }

ClipSiteRecord ClipSiteRecord::from_site(const clip::ClipSite& site) {
  return ClipSiteRecord{.id = site_id(site.url), .url = site.url};
}

ClipDeviceRecord ClipDeviceRecord::from_device(const clip::ClipDevice& device) {
  return ClipDeviceRecord{.id = device.id,
                          .name = device.name,
                          .model = device.model,
                          .os = device.os,
                          .type = device.type};
}

ClipSenderRecord ClipSenderRecord::from_sender(const clip::ClipSender& sender) {
  ClipSenderRecord record{.id = sender.identifier()};
  if (const auto* sms = std::get_if<clip::ClipSmsSender>(&sender.value)) {
    record.type = kSmsSenderType;
    record.phone = sms->phone;
  } else {
    record.type = kEmailSenderType;
    record.email = std::get<clip::ClipEmailSender>(sender.value).email;
  }
  return record;
}

HistoryIndexRecord HistoryIndexRecord::clip_full(
    std::string id, std::int64_t created_at, std::int64_t updated_at,
    std::optional<std::string> preview_type, std::optional<std::int64_t> pinned_at,
    std::optional<std::string> source_app_id, std::optional<std::string> source_site_id,
    std::optional<std::string> source_device_id, std::optional<std::string> source_sender_id,
    std::int64_t byte_size, SyncIntent sync_intent) {
  return HistoryIndexRecord{
      .id = std::move(id),
      .type = std::string(history_index_type_text(HistoryIndexType::Clip)),
      .created_at = created_at,
      .updated_at = updated_at,
      .pinned_at = pinned_at,
      .source_app_id = std::move(source_app_id),
      .source_site_id = std::move(source_site_id),
      .source_device_id = std::move(source_device_id),
      .source_sender_id = std::move(source_sender_id),
      .preview_type = std::move(preview_type),
      .byte_size = byte_size,
      .sync_intent = sync_intent_stored(sync_intent),
  };
}

HistoryIndexRecord HistoryIndexRecord::doc_full(std::string id, std::int64_t created_at,
                                                std::int64_t updated_at,
                                                std::optional<std::int64_t> pinned_at,
                                                std::optional<std::string> preview_type,
                                                std::int64_t byte_size, SyncIntent sync_intent) {
  return HistoryIndexRecord{
      .id = std::move(id),
      .type = std::string(history_index_type_text(HistoryIndexType::Doc)),
      .created_at = created_at,
      .updated_at = updated_at,
      .pinned_at = pinned_at,
      .preview_type = std::move(preview_type),
      .byte_size = byte_size,
      .sync_intent = sync_intent_stored(sync_intent),
  };
}

HistoryIndexRecord HistoryIndexRecord::template_with_byte_size(std::string id,
                                                               std::int64_t created_at,
                                                               std::int64_t updated_at,
                                                               std::int64_t byte_size,
                                                               SyncIntent sync_intent) {
  return HistoryIndexRecord{
      .id = std::move(id),
      .type = std::string(history_index_type_text(HistoryIndexType::Template)),
      .created_at = created_at,
      .updated_at = updated_at,
      .byte_size = byte_size,
      .sync_intent = sync_intent_stored(sync_intent),
  };
}

}  // namespace vantorel::kit::db
