#include "components/clip/clip_json.h"

#include <type_traits>

#include "components/base/json/writer.h"

namespace vantorel::clip {

namespace {

using base::json::write_string;
using base::json::write_unsigned;

void key(std::string& out, std::string_view name) {
  write_string(out, name);
  out += ':';
}

// `value` as a JSON string or by its serialize overload; null when it is absent.
template <class T>
void write_optional(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "null";
  } else if constexpr (std::is_same_v<T, std::string>) {
    write_string(out, *value);
  } else {
    serialize(out, *value);
  }
}

std::string_view file_type_name(ClipFileType type) {
  switch (type) {
    case ClipFileType::kUnknown:
      return "unknown";
    case ClipFileType::kFile:
      return "file";
    case ClipFileType::kDirectory:
      return "directory";
    case ClipFileType::kSymlink:
      return "symlink";
  }
  return "unknown";
}

void write_app_info(std::string& out, const ClipMacOSApp& a) {
  out += '{';
  key(out, "name");
  write_string(out, a.name);
  out += ',';
  key(out, "bundle_id");
  write_string(out, a.bundle_id);
  out += ',';
  key(out, "identifier");
  write_string(out, a.identifier);
  out += '}';
}

void write_app_info(std::string& out, const ClipWindowsApp& a) {
  out += '{';
  key(out, "product_name");
  write_string(out, a.product_name);
  out += ',';
  key(out, "company_name");
  write_string(out, a.company_name);
  out += ',';
  key(out, "file_description");
  write_optional(out, a.file_description);
  out += ',';
  key(out, "identifier");
  write_string(out, a.identifier);
  out += '}';
}

void write_app_info(std::string& out, const ClipLinuxApp& a) {
  out += '{';
  key(out, "name");
  write_string(out, a.name);
  out += ',';
  key(out, "app_id");
  write_string(out, a.app_id);
  out += ',';
  key(out, "identifier");
  write_string(out, a.identifier);
  out += '}';
}

void write_app_info(std::string& out, const ClipAndroidApp& a) {
  out += '{';
  key(out, "name");
  write_string(out, a.name);
  out += ',';
  key(out, "package_name");
  write_string(out, a.package_name);
  out += ',';
  key(out, "identifier");
  write_string(out, a.identifier);
  out += '}';
}

void write_app_info(std::string& out, const ClipIOSApp& a) {
  out += '{';
  key(out, "name");
  write_string(out, a.name);
  out += ',';
  key(out, "bundle_id");
  write_string(out, a.bundle_id);
  out += ',';
  key(out, "identifier");
  write_string(out, a.identifier);
  out += '}';
}

std::string_view app_tag(const ClipApp::Info& info) {
  constexpr std::string_view kTags[] = {"macos", "windows", "linux", "android", "ios"};
  return kTags[info.index()];
}

}  // namespace

void serialize(std::string& out, const Clip& clip) {
  out += '{';
  key(out, "source");
  serialize(out, clip.source);
  out += ',';
  key(out, "content");
  serialize(out, clip.content);
  out += '}';
}

void serialize(std::string& out, const ClipContent& content) {
  out += '{';
  key(out, "items");
  out += '[';
  for (std::size_t i = 0; i < content.items.size(); ++i) {
    if (i > 0) out += ',';
    serialize(out, content.items[i]);
  }
  out += "],";
  key(out, "change_time");
  // Content times are never before the epoch; a negative time from elsewhere is written as 0
  // so that the output stays readable by the content reader.
  write_unsigned(out, content.change_time.clamped_unsigned());
  out += ',';
  key(out, "change_count");
  write_unsigned(out, content.change_count);
  if (content.types) {
    out += ',';
    key(out, "types");
    write_unsigned(out, *content.types);
  }
  if (content.source_language) {
    out += ',';
    key(out, "source_language");
    write_string(out, *content.source_language);
  }
  out += '}';
}

void serialize(std::string& out, const ClipItem& item) {
  out += '{';
  key(out, "entries");
  out += '[';
  for (std::size_t i = 0; i < item.entries.size(); ++i) {
    if (i > 0) out += ',';
    serialize(out, item.entries[i]);
  }
  out += "]}";
}

void serialize(std::string& out, const ClipEntry& entry) {
  out += '{';
  if (const ClipData* data = entry.data()) {
    key(out, "data");
    serialize(out, *data);
  } else {
    key(out, "file");
    serialize(out, *entry.file());
  }
  out += '}';
}

void serialize(std::string& out, const ClipData& data) {
  out += '{';
  key(out, "descriptor");
  serialize(out, data.descriptor);
  out += ',';
  key(out, "storage");
  serialize(out, data.storage);
  out += '}';
}

void serialize(std::string& out, const ClipDescriptor& descriptor) {
  out += '{';
  key(out, "type");
  write_string(out, descriptor.type);
  out += '}';
}

void serialize(std::string& out, const ClipDataStorage& storage) {
  out += '{';
  if (const ClipBytes* bytes = storage.in_memory()) {
    key(out, "in_memory");
    const auto view = bytes->view();
    out.reserve(out.size() + view.size() * 4 + 2);
    out += '[';
    char digits[4];
    for (std::size_t i = 0; i < view.size(); ++i) {
      if (i > 0) out += ',';
      unsigned v = view[i];
      int n = 0;
      do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v != 0);
      while (n > 0) out += digits[--n];
    }
    out += ']';
  } else {
    key(out, "on_disk");
    serialize(out, *storage.on_disk());
  }
  out += '}';
}

void serialize(std::string& out, const std::optional<ClipDataStorage>& storage) {
  write_optional(out, storage);
}

void serialize(std::string& out, const ClipFile& file) {
  out += '{';
  key(out, "descriptor");
  serialize(out, file.descriptor);
  out += ',';
  key(out, "asset");
  serialize(out, file.asset);
  out += '}';
}

void serialize(std::string& out, const ClipFileAsset& asset) {
  out += '{';
  key(out, "reference");
  serialize(out, asset.reference);
  out += ',';
  key(out, "file");
  write_optional(out, asset.file);
  out += '}';
}

void serialize(std::string& out, const ClipFileRef& reference) {
  out += '{';
  key(out, "id");
  out += '{';
  key(out, "query");
  write_string(out, reference.id.query);
  out += "},";
  key(out, "path");
  out += '{';
  key(out, reference.path.kind == OsPath::Kind::kUnix ? "unix" : "windows");
  write_string(out, reference.path.text);
  out += "},";
  key(out, "type");
  write_string(out, file_type_name(reference.type));
  out += ',';
  key(out, "size");
  write_unsigned(out, reference.size);
  out += '}';
}

void serialize(std::string& out, const ClipSource& source) {
  out += '{';
  key(out, "app");
  write_optional(out, source.app);
  out += ',';
  key(out, "site");
  write_optional(out, source.site);
  out += ',';
  key(out, "device");
  write_optional(out, source.device);
  out += ',';
  key(out, "sender");
  write_optional(out, source.sender);
  out += '}';
}

void serialize(std::string& out, const ClipApp& app) {
  out += '{';
  key(out, app_tag(app.info));
  out += '{';
  key(out, "info");
  std::visit([&](const auto& record) { write_app_info(out, record); }, app.info);
  out += ',';
  key(out, "icon");
  serialize(out, app.icon);
  out += "}}";
}

void serialize(std::string& out, const std::vector<ClipApp>& apps) {
  out += '[';
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (i > 0) out += ',';
    serialize(out, apps[i]);
  }
  out += ']';
}

void serialize(std::string& out, const ClipDevice& device) {
  out += '{';
  key(out, "id");
  write_string(out, device.id);
  out += ',';
  key(out, "name");
  write_string(out, device.name);
  out += ',';
  key(out, "model");
  write_string(out, device.model);
  out += ',';
  key(out, "os");
  write_string(out, device.os);
  out += ',';
  key(out, "type");
  write_string(out, device.type);
  out += ',';
  key(out, "ips");
  if (device.ips) {
    out += '[';
    for (std::size_t i = 0; i < device.ips->size(); ++i) {
      if (i > 0) out += ',';
      write_string(out, (*device.ips)[i]);
    }
    out += ']';
  } else {
    out += "null";
  }
  out += '}';
}

void serialize(std::string& out, const ClipSite& site) {
  out += '{';
  key(out, "url");
  write_string(out, site.url);
  out += '}';
}

void serialize(std::string& out, const ClipSender& sender) {
  out += '{';
  if (const auto* sms = std::get_if<ClipSmsSender>(&sender.value)) {
    key(out, "sms");
    out += '{';
    key(out, "phone");
    write_string(out, sms->phone);
  } else {
    const auto& email = std::get<ClipEmailSender>(sender.value);
    key(out, "email");
    out += '{';
    key(out, "email");
    write_string(out, email.email);
  }
  out += "}}";
}

}  // namespace vantorel::clip
