#pragma once

// The JSON forms of the clip model: the clip returned to the user interface, its content, items
// and entries, data and storage, file assets and references (a bundle item's ".clipfile"), the
// source with its application, device, site and sender, and the application catalogue.
//
// Writers append compact JSON (no white space, members in declared order, unions externally
// tagged with their lower-case tag) to a byte buffer; writing the same value twice gives the
// same bytes, and writing into memory cannot fail. A record is written by the same form that
// reads it; base::json::write_value finds these writers, so results and payloads holding clip
// types are written alike. Readers accept that form, an array of the
// member values in declared order for every record, a second spelling of each tag, and the older
// forms of unions; see components/clip/json/readers.h. Errors are components/base/json errors:
// those found while reading JSON text carry " at line L column C".

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/json/deserialize.h"
#include "components/clip/clip.h"
#include "components/clip/json/readers.h"

namespace vantorel::clip {

// Records, written by the forms that read them (components/clip/json/readers.h).
void write_json(std::string& out, const Clip& clip);
void write_json(std::string& out, const ClipContent& content);
void write_json(std::string& out, const ClipItem& item);
void write_json(std::string& out, const ClipData& data);
void write_json(std::string& out, const ClipDescriptor& descriptor);
void write_json(std::string& out, const ClipFile& file);
void write_json(std::string& out, const ClipFileAsset& asset);
void write_json(std::string& out, const ClipFileRef& reference);
void write_json(std::string& out, const ClipSource& source);
void write_json(std::string& out, const ClipDevice& device);
void write_json(std::string& out, const ClipSite& site);
void write_json(std::string& out, const ClipMacOSApp& app);
void write_json(std::string& out, const ClipWindowsApp& app);
void write_json(std::string& out, const ClipLinuxApp& app);
void write_json(std::string& out, const ClipAndroidApp& app);
void write_json(std::string& out, const ClipIOSApp& app);
// Unions, written in their current form only.
void write_json(std::string& out, const ClipEntry& entry);
void write_json(std::string& out, const ClipDataStorage& storage);
void write_json(std::string& out, const ClipApp& app);
void write_json(std::string& out, const ClipSender& sender);
void write_json(std::string& out, const OsPath& path);
void write_json(std::string& out, ClipFileType type);

// The JSON text of a value; also of an optional (null when absent) or a vector of them.
template <class T>
std::string to_json(const T& value) {
  std::string out;
  base::json::write_value(out, value);
  return out;
}

// Which reader serves a type; specialised below for every readable form.
template <class T>
struct JsonForm;

#define VANTOREL_CLIP_JSON_FORM(Type, reader)    \
  template <>                                    \
  struct JsonForm<Type> {                        \
    template <class D>                           \
    static base::json::Result<Type> read(D& d) { \
      return json::reader(d);                    \
    }                                            \
  }

VANTOREL_CLIP_JSON_FORM(ClipContent, read_content);
VANTOREL_CLIP_JSON_FORM(ClipItem, read_item);
VANTOREL_CLIP_JSON_FORM(ClipEntry, read_entry);
VANTOREL_CLIP_JSON_FORM(ClipData, read_data);
VANTOREL_CLIP_JSON_FORM(ClipDescriptor, read_descriptor);
VANTOREL_CLIP_JSON_FORM(ClipDataStorage, read_data_storage);
VANTOREL_CLIP_JSON_FORM(std::optional<ClipDataStorage>, read_optional_storage);
VANTOREL_CLIP_JSON_FORM(ClipFile, read_file);
VANTOREL_CLIP_JSON_FORM(ClipFileAsset, read_file_asset);
VANTOREL_CLIP_JSON_FORM(ClipFileRef, read_file_ref);
VANTOREL_CLIP_JSON_FORM(ClipFileId, read_file_id);
VANTOREL_CLIP_JSON_FORM(ClipFileType, read_file_type);
VANTOREL_CLIP_JSON_FORM(OsPath, read_os_path);
VANTOREL_CLIP_JSON_FORM(ClipSource, read_source);
VANTOREL_CLIP_JSON_FORM(ClipSite, read_site);
VANTOREL_CLIP_JSON_FORM(ClipSender, read_sender);
VANTOREL_CLIP_JSON_FORM(ClipApp, read_app);
VANTOREL_CLIP_JSON_FORM(ClipDevice, read_device);
VANTOREL_CLIP_JSON_FORM(ClipMacOSApp, read_macos_app);
VANTOREL_CLIP_JSON_FORM(ClipWindowsApp, read_windows_app);
VANTOREL_CLIP_JSON_FORM(ClipLinuxApp, read_linux_app);
VANTOREL_CLIP_JSON_FORM(ClipAndroidApp, read_android_app);
VANTOREL_CLIP_JSON_FORM(ClipIOSApp, read_ios_app);

#undef VANTOREL_CLIP_JSON_FORM

template <class T>
struct JsonForm<std::vector<T>> {
  template <class D>
  static base::json::Result<std::vector<T>> read(D& d) {
    static const base::json::VecVisitor visitor([](auto& r) { return JsonForm<T>::read(r); });
    return d.read_seq(visitor);
  }
};

// An optional app or device: null is none.
template <>
struct JsonForm<std::optional<ClipApp>> {
  template <class D>
  static base::json::Result<std::optional<ClipApp>> read(D& d) {
    return d.read_option([](auto& r) { return json::read_app(r); });
  }
};

template <>
struct JsonForm<std::optional<ClipDevice>> {
  template <class D>
  static base::json::Result<std::optional<ClipDevice>> read(D& d) {
    return d.read_option([](auto& r) { return json::read_device(r); });
  }
};

// One whole JSON text (a string or a byte buffer); only white space may follow the value.
template <class T>
base::json::Result<T> from_json_text(std::string_view text) {
  return base::json::from_text(text, [](auto& d) { return JsonForm<T>::read(d); });
}

// A parsed document (members sorted, repeated names collapsed to the last).
template <class T>
base::json::Result<T> from_json_document(const nlohmann::json& document) {
  return base::json::from_document(document, [](auto& d) { return JsonForm<T>::read(d); });
}

// A buffered value (input order and repeated names kept).
template <class T>
base::json::Result<T> from_json_buffered(const base::json::Value& value) {
  return base::json::from_buffered(value, [](auto& d) { return JsonForm<T>::read(d); });
}

}  // namespace vantorel::clip
