// Content ids: 64 lower-case hex digits of BLAKE3 over a data blob's bytes, over an item's entry
// ids joined by "|", and over a content's item ids joined by "|". Nothing is cached; ids of data
// held in stored files stream the file in 8 KiB reads each time.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/fs/fd.h"
#include "components/clip/clip.h"

namespace vantorel::clip {

namespace {

bool path_exists(const std::string& path) {
  struct stat st {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

// BLAKE3 of the whole file, or nullopt when it cannot be opened or read.
std::optional<std::string> hash_file(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  base::Blake3Hasher hasher;
  std::uint8_t buf[8192];
  std::optional<std::string> result;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) break;  // any failed read gives up, without retrying
    if (n == 0) {
      result = hasher.finalize_hex();
      break;
    }
    hasher.update(base::ByteView(buf, static_cast<std::size_t>(n)));
  }
  return result;
}

bool ignored_for_item_id(const ClipEntry& entry) {
  const std::string& type = entry.descriptor().type;
  return type.starts_with("dyn.") || type == kContentIdMarkerType;
}

}  // namespace

std::string ClipDataStorage::content_id() const {
  if (const ClipBytes* bytes = in_memory()) return base::blake3_hex(bytes->view());
  const ClipFileAsset& asset = *on_disk();
  const std::string& fallback = asset.reference.id.query;
  const std::string* chosen = nullptr;
  if (asset.file && path_exists(asset.file->path.text)) {
    chosen = &asset.file->path.text;
  } else if (path_exists(asset.reference.path.text)) {
    chosen = &asset.reference.path.text;
  }
  if (chosen == nullptr) return fallback;
  return hash_file(*chosen).value_or(fallback);
}

std::string ClipEntry::entry_id() const {
  if (const ClipFile* f = file()) return f->asset.reference.id.query;
  return data()->storage.content_id();
}

std::string ClipItem::content_id() const {
  base::Blake3Hasher hasher;
  bool first = true;
  for (const auto& entry : entries) {
    if (ignored_for_item_id(entry)) continue;
    if (!first) hasher.update(std::string_view("|"));
    first = false;
    hasher.update(entry.entry_id());
  }
  return hasher.finalize_hex();
}

std::string ClipContent::content_id() const {
  base::Blake3Hasher hasher;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) hasher.update(std::string_view("|"));
    hasher.update(items[i].content_id());
  }
  return hasher.finalize_hex();
}

}  // namespace vantorel::clip
