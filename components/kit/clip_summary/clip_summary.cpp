#include "components/kit/clip_summary/clip_summary.h"

#include <unistd.h>

#include <string_view>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "components/base/log/log.h"
#include "components/base/text/normalize.h"
#include "components/base/text/utf8.h"

namespace vantorel::kit::clip_summary {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "vantorel_kit::clip_summary";
// The bundle's directory of copied files.
constexpr std::string_view kFilesDirName = "files";

// Every name in `dir`, as listed and in normalisation form C. Nothing when the directory cannot
// be listed; names that are not UTF-8 cannot match a summary's name and are left out.
std::unordered_set<std::string> listed_names(const fs::path& dir) {
  std::unordered_set<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!base::text::is_valid_utf8(name)) continue;
    names.insert(base::text::to_nfc(name));
    names.insert(std::move(name));
  }
  return names;
}

// The first 8 bytes of an id for the log, or the whole id when it is shorter or byte 8 falls
// inside a character.
std::string_view short_id(std::string_view id) {
  if (id.size() < 8) return id;
  if (id.size() > 8 && (static_cast<unsigned char>(id[8]) & 0xC0) == 0x80) return id;
  return id.substr(0, 8);
}

// A name that could address something outside the bundle's files directory.
bool is_suspicious_name(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..";
}

void log_rejected(const ClipFileSummary& file, std::string_view reason) {
  const std::string_view id = short_id(file.id);
  base::log::warn(kLogTarget, {{"event", "file_entry.rejected"}, {"reason", reason}, {"file", id}},
                  "counted as an external file");
}

template <class F>
void for_each_entry(const ClipContentSummary& content, F&& f) {
  for (const ClipItemSummary& item : content.items) {
    for (const ClipEntrySummary& entry : item.entries) f(entry);
  }
}

}  // namespace

std::expected<std::uint64_t, LogicalContentSizeError> ClipSummary::logical_content_size() const {
  std::uint64_t total = 0;
  for (const ClipItemSummary& item : content.items) {
    for (const ClipEntrySummary& entry : item.entries) {
      const std::uint64_t size =
          std::visit([](const auto& kind) { return kind.inner.size; }, entry.value);
      if (__builtin_add_overflow(total, size, &total)) {
        return std::unexpected(LogicalContentSizeError{});
      }
    }
  }
  return total;
}

std::uint64_t ClipSummary::stored_bytes(const fs::path& bundle_dir) const {
  std::uint64_t total = 0;
  std::vector<const ClipFileSummary*> file_entries;
  for_each_entry(content, [&](const ClipEntrySummary& entry) {
    if (const auto* data = std::get_if<ClipEntrySummary::Data>(&entry.value)) {
      total += data->inner.size;
    } else {
      file_entries.push_back(&std::get<ClipEntrySummary::File>(entry.value).inner);
    }
  });
  if (file_entries.empty()) return total;

  const std::unordered_set<std::string> names = listed_names(bundle_dir / kFilesDirName);
  for (const ClipFileSummary* file : file_entries) {
    if (!file->name) {
      log_rejected(*file, "no_name");
      continue;
    }
    const std::string& name = *file->name;
    if (is_suspicious_name(name)) {
      log_rejected(*file, "suspicious_name");
      continue;
    }
    if (names.empty()) continue;
    if (names.contains(name) || names.contains(base::text::to_nfc(name))) total += file->size;
  }
  return total;
}

std::vector<std::reference_wrapper<const ClipFileSummary>> ClipSummary::files() const {
  std::vector<std::reference_wrapper<const ClipFileSummary>> out;
  for_each_entry(content, [&](const ClipEntrySummary& entry) {
    if (const auto* file = std::get_if<ClipEntrySummary::File>(&entry.value)) {
      out.emplace_back(file->inner);
    }
  });
  return out;
}

bool ClipSummary::has_files() const {
  for (const ClipItemSummary& item : content.items) {
    for (const ClipEntrySummary& entry : item.entries) {
      if (std::holds_alternative<ClipEntrySummary::File>(entry.value)) return true;
    }
  }
  return false;
}

fs::path process_temp_dir(const fs::path& root) {
  return root / "temp" / fmt::format("p{}", ::getpid());
}

}  // namespace vantorel::kit::clip_summary
