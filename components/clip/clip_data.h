#pragma once

// The parts of a clip item: typed data (ClipData: a type descriptor and bytes held in memory or
// in a stored file), file entries (ClipFile), the entry union (ClipEntry) and the item
// (ClipItem). Plain value types; copies share in-memory bytes (which are immutable) and name the
// same stored files. Thread-compatible.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/base/bytes.h"
#include "components/clip/clip_bytes.h"
#include "components/clip/clip_file.h"
#include "components/clip/error.h"
#include "components/clip/ut_type.h"

namespace vantorel::clip {

// The type of a representation: a Uniform Type Identifier kept exactly as supplied.
struct ClipDescriptor {
  std::string type;

  ClipDescriptor() = default;
  explicit ClipDescriptor(std::string identifier) : type(std::move(identifier)) {}

  // The table type of the identifier: exported types, then imported ones; when both miss and the
  // identifier holds ASCII upper-case letters, the same with only those lowered.
  const UtType* as_ut_type(const UtTypeTable& table = ut_type_table()) const;
  bool is_conforms_to_text(const UtTypeTable& table = ut_type_table()) const;
  bool is_conforms_to_video(const UtTypeTable& table = ut_type_table()) const;
  // True only for "public.url" itself (no conformance walk).
  bool is_url(const UtTypeTable& table = ut_type_table()) const;

  friend bool operator==(const ClipDescriptor&, const ClipDescriptor&) = default;
};

// What reading an entry gives: at most `limit` bytes, how many were read, and the full size
// (the in-memory length, or the size recorded in the asset's reference).
struct ReadData {
  base::Bytes data;
  std::size_t read_len = 0;
  std::uint64_t total_len = 0;
};

struct ReadText {
  std::string text;
  std::size_t read_len = 0;
  std::uint64_t total_len = 0;
};

// Where the bytes of a data entry are: in memory, or in a stored file.
struct ClipDataStorage {
  std::variant<ClipBytes, ClipFileAsset> value;

  static ClipDataStorage from_bytes(ClipBytes bytes) { return {std::move(bytes)}; }
  static ClipDataStorage from_asset(ClipFileAsset asset) { return {std::move(asset)}; }

  const ClipBytes* in_memory() const { return std::get_if<ClipBytes>(&value); }
  const ClipFileAsset* on_disk() const { return std::get_if<ClipFileAsset>(&value); }

  // BLAKE3 of the bytes (read from the stored file, the copy preferred) as 64 lower-case hex
  // digits; the reference's file id when neither file can be read.
  std::string content_id() const;

  friend bool operator==(const ClipDataStorage&, const ClipDataStorage&) = default;
};

struct ClipData {
  ClipDescriptor descriptor;
  ClipDataStorage storage;

  // The bytes, at most `limit` of them (0: no limit); nullopt when a stored file cannot be read.
  std::optional<ReadData> read_as_data(std::size_t limit) const;
  // The same as text: the longest valid UTF-8 prefix of the bytes read.
  std::optional<ReadText> read_as_string(std::size_t limit) const;
  // In memory: the content id and the type's preferred extension ("<id>.png"); on disk: the
  // file name of the reference's path.
  std::optional<std::string> file_name(const UtTypeTable& table = ut_type_table()) const;

  friend bool operator==(const ClipData&, const ClipData&) = default;
};

struct ClipFile {
  ClipDescriptor descriptor;
  ClipFileAsset asset;

  // A file entry of the file at `path`, without stored copy; its type is the table type of the
  // path, else "public.data" for a file and "public.folder" for a directory. Fails with the
  // errors of ClipFileRef::from_local_path, or InvalidUTType carrying the path.
  static Result<ClipFile> from_local_path(const std::filesystem::path& path,
                                          const UtTypeTable& table = ut_type_table());

  // The bytes of the file (the stored copy preferred); nullopt when it cannot be read.
  std::optional<ReadData> read_as_data(std::size_t limit) const;

  friend bool operator==(const ClipFile&, const ClipFile&) = default;
};

// One representation of a pasteboard item.
struct ClipEntry {
  std::variant<ClipData, ClipFile> value;

  const ClipData* data() const { return std::get_if<ClipData>(&value); }
  const ClipFile* file() const { return std::get_if<ClipFile>(&value); }
  const ClipDescriptor& descriptor() const {
    return data() != nullptr ? data()->descriptor : file()->descriptor;
  }
  // A file entry's reference id; a data entry's storage content id.
  std::string entry_id() const;

  friend bool operator==(const ClipEntry&, const ClipEntry&) = default;
};

struct ClipItem {
  std::vector<ClipEntry> entries;

  // BLAKE3 over the entry ids joined by "|", skipping "dyn." types and the content-id marker.
  std::string content_id() const;

  friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

// The marker type that carries the content id of content this system wrote to the pasteboard.
inline constexpr std::string_view kContentIdMarkerType = "app.vantorel.content.id";

}  // namespace vantorel::clip
