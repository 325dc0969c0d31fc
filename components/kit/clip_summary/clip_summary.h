#pragma once

// The summary of a stored clip: what the rest of the system reads about a clip without opening
// its data (its id, its source, and per item the id, type and size of every representation).
// It is stored as the file "info.clipsummary" of the clip's bundle. Plain value types that own
// everything they hold; copies are deep and independent. Thread-compatible.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/clip/clip_data.h"
#include "components/clip/clip_source.h"

namespace vantorel::kit::clip_summary {

// One typed-data representation: `id` is the content id of its bytes (also the key under which
// the bundle stores them).
struct ClipDataSummary {
  std::string id;
  clip::ClipDescriptor descriptor;
  std::uint64_t size = 0;

  friend bool operator==(const ClipDataSummary&, const ClipDataSummary&) = default;
};

// One file representation: `id` is the identity recorded in the file's reference; `name` the
// last component of its path, absent when the path has none.
struct ClipFileSummary {
  std::string id;
  clip::ClipDescriptor descriptor;
  std::uint64_t size = 0;
  std::optional<std::string> name;

  friend bool operator==(const ClipFileSummary&, const ClipFileSummary&) = default;
};

// One entry of an item: data or file, each carrying its record in `inner`.
struct ClipEntrySummary {
  struct Data {
    ClipDataSummary inner;
    friend bool operator==(const Data&, const Data&) = default;
  };
  struct File {
    ClipFileSummary inner;
    friend bool operator==(const File&, const File&) = default;
  };
  std::variant<Data, File> value;

  // The id of the entry, whichever kind it is.
  const std::string& id() const {
    return std::visit([](const auto& kind) -> const std::string& { return kind.inner.id; }, value);
  }

  friend bool operator==(const ClipEntrySummary&, const ClipEntrySummary&) = default;
};

struct ClipItemSummary {
  std::vector<ClipEntrySummary> entries;  // in the item's entry order; may be empty

  friend bool operator==(const ClipItemSummary&, const ClipItemSummary&) = default;
};

struct ClipContentSummary {
  std::vector<ClipItemSummary> items;  // in the clip's item order
  std::uint64_t change_time = 0;       // milliseconds since the Unix epoch
  std::uint64_t change_count = 0;
  std::optional<std::string> source_language;

  friend bool operator==(const ClipContentSummary&, const ClipContentSummary&) = default;
};

// The declared sizes of a summary's entries add up to more than 64 bits can hold.
struct LogicalContentSizeError {
  std::string to_string() const { return "declared length sum overflowed u64"; }
  friend bool operator==(const LogicalContentSizeError&, const LogicalContentSizeError&) = default;
};

struct ClipSummary {
  std::string id;  // the clip's content id; names its bundle directory
  clip::ClipSource source;
  ClipContentSummary content;

  // The sum of the declared sizes of every entry, data and file alike; 0 without items.
  std::expected<std::uint64_t, LogicalContentSizeError> logical_content_size() const;

  // The bytes the bundle at `bundle_dir` holds for the clip: every data entry's size, plus the
  // declared size of each file entry whose name is listed in the bundle's "files" directory
  // (as stored or in normalisation form C, either side). Never fails: an unlistable directory
  // counts no file; a file entry without a name, or with a name that could leave the directory,
  // is logged as a warning and not counted.
  std::uint64_t stored_bytes(const std::filesystem::path& bundle_dir) const;

  // The file entries of all items, items in order and within each the entries in order.
  std::vector<std::reference_wrapper<const ClipFileSummary>> files() const;
  bool has_files() const;

  friend bool operator==(const ClipSummary&, const ClipSummary&) = default;
};

// This process's temporary directory under `root`: root/temp/p<pid>. Only forms the path.
std::filesystem::path process_temp_dir(const std::filesystem::path& root);

}  // namespace vantorel::kit::clip_summary
