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

}  // namespace

// Records: the form that reads each writes it.
#define VANTOREL_CLIP_RECORD_WRITER(Type, form) \
  void write_json(std::string& out, const Type& value) { json::form().write(out, value); }

VANTOREL_CLIP_RECORD_WRITER(Clip, clip_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipContent, content_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipItem, item_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipData, data_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipDescriptor, descriptor_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipFile, file_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipFileAsset, file_asset_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipFileRef, file_ref_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipSource, source_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipDevice, device_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipSite, site_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipMacOSApp, macos_app_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipWindowsApp, windows_app_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipLinuxApp, linux_app_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipAndroidApp, android_app_visitor)
VANTOREL_CLIP_RECORD_WRITER(ClipIOSApp, ios_app_visitor)

#undef VANTOREL_CLIP_RECORD_WRITER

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
  std::visit([&](const auto& record) { write_json(out, record); }, app.info);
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
