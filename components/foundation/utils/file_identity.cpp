#include "components/foundation/utils/file_identity.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

namespace vantorel::foundation::utils {

namespace {

std::string decimal(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string digits;
  while (v != 0) {
    digits += static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

std::expected<FileIdentity, std::error_code> FileIdentity::of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::unexpected(std::error_code(errno, std::generic_category()));
  return FileIdentity{
      Inode{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

std::string FileIdentity::to_query_string() const {
  if (const auto* i = std::get_if<Inode>(&value)) {
    return fmt::format("inode-{}-{}", i->device, i->inode);
  }
  if (const auto* l = std::get_if<LowRes>(&value)) {
    return fmt::format("low_res-{}-{}", l->volume_serial_number, l->file_index);
  }
  const auto& h = std::get<HighRes>(value);
  return fmt::format("high_res-{}-{}", h.volume_serial_number, decimal(h.file_id));
}

}  // namespace vantorel::foundation::utils
