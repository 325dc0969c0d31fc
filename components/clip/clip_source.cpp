#include "components/clip/clip_source.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/text/utf8.h"

namespace vantorel::clip {

namespace {

// Unicode default full lower-case mapping (a capital sigma at a word's end becomes final).
std::string unicode_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string sender_identifier(std::string_view prefix, std::string_view text) {
  return blake3_identifier(std::string(prefix) + unicode_lower(base::text::trim_white_space(text)));
}

std::string debug_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string blake3_identifier(std::string_view key_text) {
  return base::blake3_hex(base::as_bytes(key_text));
}

ClipMacOSApp ClipMacOSApp::create(std::string name, std::string bundle_id) {
  std::string id = blake3_identifier("macos:" + name + "-" + bundle_id);
  return {std::move(name), std::move(bundle_id), std::move(id)};
}

ClipWindowsApp ClipWindowsApp::create(std::string product_name, std::string company_name,
                                      std::optional<std::string> file_description) {
  const std::string& first = file_description ? *file_description : product_name;
  std::string id = blake3_identifier("windows:" + first + "-" + company_name);
  return {std::move(product_name), std::move(company_name), std::move(file_description),
          std::move(id)};
}

ClipLinuxApp ClipLinuxApp::create(std::string name, std::string app_id) {
  std::string id = blake3_identifier("linux:" + name + "-" + app_id);
  return {std::move(name), std::move(app_id), std::move(id)};
}

ClipAndroidApp ClipAndroidApp::create(std::string name, std::string package_name) {
  std::string id = blake3_identifier("android:" + name + "-" + package_name);
  return {std::move(name), std::move(package_name), std::move(id)};
}

ClipIOSApp ClipIOSApp::create(std::string name, std::string bundle_id) {
  std::string id = blake3_identifier("ios:" + name + "-" + bundle_id);
  return {std::move(name), std::move(bundle_id), std::move(id)};
}

const std::string& ClipApp::identifier() const {
  return std::visit([](const auto& record) -> const std::string& { return record.identifier; },
                    info);
}

std::string ClipDevice::display_name() const {
  std::string out(base::text::trim_white_space(name));
  for (char& c : out) {
    if (c == ' ') c = '-';
  }
  out += '@';
  std::size_t cut = std::min<std::size_t>(6, id.size());
  // Never end inside a UTF-8 character: step back to its first byte.
  while (cut > 0 && cut < id.size() && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;
  out.append(id, 0, cut);
  return out;
}

std::string ClipDevice::debug() const {
  std::string list = "None";
  if (ips) {
    list = "Some([";
    for (std::size_t i = 0; i < ips->size(); ++i) {
      if (i > 0) list += ", ";
      list += debug_string((*ips)[i]);
    }
    list += "])";
  }
  return fmt::format("ClipDevice {{ id: {}, name: {}, model: {}, os: {}, type: {}, ips: {} }}",
                     debug_string(id), debug_string(name), debug_string(model), debug_string(os),
                     debug_string(type), list);
}

std::string ClipSmsSender::identifier() const { return sender_identifier("sms:", phone); }

std::string ClipEmailSender::identifier() const { return sender_identifier("email:", email); }

std::string ClipSender::identifier() const {
  return std::visit([](const auto& s) { return s.identifier(); }, value);
}

}  // namespace vantorel::clip
