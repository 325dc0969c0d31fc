#include "components/platform/linux/device_info.h"

#include <fstream>
#include <sstream>

namespace vantorel::platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> non_empty(std::string_view s) {
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

std::string unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
      out += inner[i];
    }
    return out;
  }
  return std::string(value);
}

}  // namespace

std::optional<std::string> env_file_value(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key) continue;
    // A later assignment wins, as when the file is sourced by a shell.
    found = unquote(trim(line.substr(eq + 1)));
  }
  if (found && found->empty()) return std::nullopt;
  return found;
}

std::optional<std::string> LinuxDeviceInfo::read_first_line(const char* relative) const {
  auto text = read_file(root_ / relative);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.front() != '#') return std::string(line);
  }
  return std::nullopt;
}

std::optional<std::string> LinuxDeviceInfo::computer_name() const {
  auto text = read_file(root_ / "etc/machine-info");
  if (!text) return std::nullopt;
  return env_file_value(*text, "PRETTY_HOSTNAME");
}

std::optional<std::string> LinuxDeviceInfo::local_host_name() const {
  return read_first_line("etc/hostname");
}

std::optional<std::string> LinuxDeviceInfo::host_name() const {
  // The kernel's name for this host, as gethostname() gives it to the process.
  return read_first_line("proc/sys/kernel/hostname");
}

std::optional<std::string> LinuxDeviceInfo::hardware_model() const {
  auto text = read_file(root_ / "sys/class/dmi/id/product_name");
  if (!text) return std::nullopt;
  return non_empty(trim(*text));
}

std::optional<std::string> LinuxDeviceInfo::os_version() const {
  // os-release lives in /etc, with /usr/lib as the vendor's fallback.
  for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
    if (auto text = read_file(root_ / file)) return env_file_value(*text, "VERSION_ID");
  }
  return std::nullopt;
}

}  // namespace vantorel::platform
