#include "components/pasteboard/representation.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace vantorel::pasteboard::clipboard_sys::representation {

namespace {

bool kept_in_url_path(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '/':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool EncodedRepresentation::offer_to(platform::PasteboardItem& item) const {
  if (const auto* bytes = std::get_if<base::Bytes>(&payload)) {
    return item.set_data(type_identifier, *bytes);
  }
  return item.set_string(type_identifier, std::get<std::string>(payload));
}

std::optional<std::string> file_url_for_path(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::string absolute(path);
  if (absolute.front() != '/') {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
    absolute = (cwd / std::filesystem::path(absolute)).string();
  }
  std::string url = "file://";
  url.reserve(url.size() + absolute.size());
  for (const char ch : absolute) {
    const auto c = static_cast<unsigned char>(ch);
    if (kept_in_url_path(c)) {
      url += ch;
    } else {
      url += fmt::format("%{:02X}", c);
    }
  }
  return url;
}

std::expected<std::optional<EncodedRepresentation>, Error> encode_entry(const Entry& entry) {
  if (const File* file = entry.file()) {
    auto url = file_url_for_path(file->file_ref.path);
    if (!url) return std::nullopt;
    return EncodedRepresentation{std::string(kFileUrlType), std::move(*url)};
  }
  const Data* data = entry.data();
  auto bytes = data->storage.read_data(0);
  if (!bytes) {
    const Error& failure = bytes.error();
    if (failure.kind() == Error::Kind::kIo) {
      return std::unexpected(
          Error::mac_os(macos::Error::io(*std::get<const clip::IoError*>(failure.source()))));
    }
    if (failure.kind() == Error::Kind::kFromUtf8) {
      return std::unexpected(Error::mac_os(
          macos::Error::utf8(*std::get<const base::text::Utf8Error*>(failure.source()))));
    }
    return std::unexpected(Error::mac_os(macos::Error::write_failed()));
  }
  return EncodedRepresentation{data->type_identifier, std::move(*bytes)};
}

}  // namespace vantorel::pasteboard::clipboard_sys::representation
