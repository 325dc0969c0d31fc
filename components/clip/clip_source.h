#pragma once

// Where a clip came from: the application it was copied in (ClipApp, one record per system),
// the web page (ClipSite), the device (ClipDevice) and the sender of the message it was taken
// from (ClipSender). Every member of ClipSource may be absent. Application identifiers are fixed
// when a record is built; sender identifiers are computed on each call. Plain value types;
// thread-compatible.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/clip/clip_data.h"

namespace vantorel::clip {

// BLAKE3 of the text as 64 lower-case hex digits.
std::string blake3_identifier(std::string_view key_text);

struct ClipMacOSApp {
  std::string name;
  std::string bundle_id;
  std::string identifier;
  // identifier = BLAKE3 of "macos:" + name + "-" + bundle_id.
  static ClipMacOSApp create(std::string name, std::string bundle_id);
  friend bool operator==(const ClipMacOSApp&, const ClipMacOSApp&) = default;
};

struct ClipWindowsApp {
  std::string product_name;
  std::string company_name;
  std::optional<std::string> file_description;
  std::string identifier;
  // identifier = BLAKE3 of "windows:" + (file_description, else product_name) + "-" +
  // company_name.
  static ClipWindowsApp create(std::string product_name, std::string company_name,
                               std::optional<std::string> file_description);
  friend bool operator==(const ClipWindowsApp&, const ClipWindowsApp&) = default;
};

struct ClipLinuxApp {
  std::string name;
  std::string app_id;
  std::string identifier;
  // identifier = BLAKE3 of "linux:" + name + "-" + app_id.
  static ClipLinuxApp create(std::string name, std::string app_id);
  friend bool operator==(const ClipLinuxApp&, const ClipLinuxApp&) = default;
};

struct ClipAndroidApp {
  std::string name;
  std::string package_name;
  std::string identifier;
  // identifier = BLAKE3 of "android:" + name + "-" + package_name.
  static ClipAndroidApp create(std::string name, std::string package_name);
  friend bool operator==(const ClipAndroidApp&, const ClipAndroidApp&) = default;
};

struct ClipIOSApp {
  std::string name;
  std::string bundle_id;
  std::string identifier;
  // identifier = BLAKE3 of "ios:" + name + "-" + bundle_id.
  static ClipIOSApp create(std::string name, std::string bundle_id);
  friend bool operator==(const ClipIOSApp&, const ClipIOSApp&) = default;
};

// The source application: the record of its system and its optional icon.
struct ClipApp {
  using Info = std::variant<ClipMacOSApp, ClipWindowsApp, ClipLinuxApp, ClipAndroidApp, ClipIOSApp>;
  Info info;
  std::optional<ClipDataStorage> icon;

  // Replaces the icon, whatever the system; nullopt clears it.
  void set_icon(std::optional<ClipDataStorage> new_icon) { icon = std::move(new_icon); }
  // The identifier of the record.
  const std::string& identifier() const;

  friend bool operator==(const ClipApp&, const ClipApp&) = default;
};

struct ClipSite {
  std::string url;  // kept exactly as given
  friend bool operator==(const ClipSite&, const ClipSite&) = default;
};

struct ClipDevice {
  std::string id;
  std::string name;
  std::string model;
  std::string os;
  std::string type;
  std::optional<std::vector<std::string>> ips;  // absent is not the same as empty

  // The name trimmed of Unicode white space, each space replaced by "-", then "@" and the first
  // six bytes of the id (the whole id when shorter; never a partial UTF-8 character).
  std::string display_name() const;
  // `ClipDevice { id: "...", name: "...", model: "...", os: "...", type: "...", ips: None }`.
  std::string debug() const;

  friend bool operator==(const ClipDevice&, const ClipDevice&) = default;
};

struct ClipSmsSender {
  std::string phone;
  // BLAKE3 of "sms:" + the phone text trimmed and lower-cased (Unicode full mapping).
  std::string identifier() const;
  friend bool operator==(const ClipSmsSender&, const ClipSmsSender&) = default;
};

struct ClipEmailSender {
  std::string email;
  // BLAKE3 of "email:" + the address trimmed and lower-cased (Unicode full mapping).
  std::string identifier() const;
  friend bool operator==(const ClipEmailSender&, const ClipEmailSender&) = default;
};

struct ClipSender {
  std::variant<ClipSmsSender, ClipEmailSender> value;
  std::string identifier() const;
  friend bool operator==(const ClipSender&, const ClipSender&) = default;
};

struct ClipSource {
  std::optional<ClipApp> app;
  std::optional<ClipSite> site;
  std::optional<ClipDevice> device;
  std::optional<ClipSender> sender;
  friend bool operator==(const ClipSource&, const ClipSource&) = default;
};

}  // namespace vantorel::clip
