#include "components/clip/clip_json.h"

#include "components/base/json/writer.h"

namespace vantorel::clip {

namespace {

using base::json::write_string;

void key(std::string& out, std::string_view name) {
  write_string(out, name);
  out += ':';
}

std::string_view app_tag(const ClipApp::Info& info) {
  constexpr std::string_view kTags[] = {"macos", "windows", "linux", "android", "ios"};
  return kTags[info.index()];
}

void write_app_info(std::string& out, const ClipMacOSApp& a) {
  json::macos_app_visitor().write(out, a);
}
void write_app_info(std::string& out, const ClipWindowsApp& a) {
  json::windows_app_visitor().write(out, a);
}
void write_app_info(std::string& out, const ClipLinuxApp& a) {
  json::linux_app_visitor().write(out, a);
}
void write_app_info(std::string& out, const ClipAndroidApp& a) {
  json::android_app_visitor().write(out, a);
}
void write_app_info(std::string& out, const ClipIOSApp& a) {
  json::ios_app_visitor().write(out, a);
}

}  // namespace

void write_json(std::string& out, const Clip& clip) { json::clip_visitor().write(out, clip); }

void write_json(std::string& out, const ClipContent& content) {
  json::content_visitor().write(out, content);
}

void write_json(std::string& out, const ClipItem& item) { json::item_visitor().write(out, item); }

void write_json(std::string& out, const ClipData& data) { json::data_visitor().write(out, data); }

void write_json(std::string& out, const ClipDescriptor& descriptor) {
  json::descriptor_visitor().write(out, descriptor);
}

void write_json(std::string& out, const ClipFile& file) { json::file_visitor().write(out, file); }

void write_json(std::string& out, const ClipFileAsset& asset) {
  json::file_asset_visitor().write(out, asset);
}

void write_json(std::string& out, const ClipFileRef& reference) {
  json::file_ref_visitor().write(out, reference);
}

void write_json(std::string& out, const ClipSource& source) {
  json::source_visitor().write(out, source);
}

void write_json(std::string& out, const ClipDevice& device) {
  json::device_visitor().write(out, device);
}

void write_json(std::string& out, const ClipSite& site) { json::site_visitor().write(out, site); }

void write_json(std::string& out, const ClipEntry& entry) {
  out += '{';
  if (const ClipData* data = entry.data()) {
    key(out, "data");
    write_json(out, *data);
  } else {
    key(out, "file");
    write_json(out, *entry.file());
  }
  out += '}';
}

void write_json(std::string& out, const ClipDataStorage& storage) {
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
    write_json(out, *storage.on_disk());
  }
  out += '}';
}

void write_json(std::string& out, const ClipApp& app) {
  out += '{';
  key(out, app_tag(app.info));
  out += '{';
  key(out, "info");
  std::visit([&](const auto& record) { write_app_info(out, record); }, app.info);
  out += ',';
  key(out, "icon");
  base::json::write_value(out, app.icon);
  out += "}}";
}

void write_json(std::string& out, const ClipSender& sender) {
  out += '{';
  if (const auto* sms = std::get_if<ClipSmsSender>(&sender.value)) {
    key(out, "sms");
    json::sms_sender_visitor().write(out, *sms);
  } else {
    key(out, "email");
    json::email_sender_visitor().write(out, std::get<ClipEmailSender>(sender.value));
  }
  out += '}';
}

void write_json(std::string& out, const OsPath& path) {
  out += '{';
  key(out, path.kind == OsPath::Kind::kUnix ? "unix" : "windows");
  write_string(out, path.text);
  out += '}';
}

void write_json(std::string& out, ClipFileType type) {
  switch (type) {
    case ClipFileType::kUnknown:
      break;
    case ClipFileType::kFile:
      return write_string(out, "file");
    case ClipFileType::kDirectory:
      return write_string(out, "directory");
    case ClipFileType::kSymlink:
      return write_string(out, "symlink");
  }
  write_string(out, "unknown");
}

}  // namespace vantorel::clip
