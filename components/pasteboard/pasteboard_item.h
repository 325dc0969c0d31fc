#pragma once

// The raw pasteboard model: the general pasteboard seen as a list of items (Item), each with
// typed representations (Entry) that are either bytes (Data: held in memory or left in a file on
// disk) or a reference to a file (File). Type identifiers are kept exactly as declared. Plain
// value types; in-memory bytes are shared and immutable, so copies are cheap. Thread-compatible.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/base/bytes.h"
#include "components/clip/clip_bytes.h"
#include "components/pasteboard/clipboard_errors.h"
#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::pasteboard::clipboard_sys {

using uniform_type_identifiers::UTType;

// One file, by its path (bytes in the system's path encoding; in practice UTF-8).
struct FileRef {
  std::string path;

  // The type of the file by its file-name extension (exported rows first, then imported, with
  // the ASCII lower-case retry): the first row the table lists for it. nullptr for a name without
  // extension, a hidden name such as ".profile", a path ending in ".." or an unknown extension.
  // Never touches the file system.
  const UTType* uti() const;
  // The path between double quotes, with quotes, backslashes and control characters escaped.
  std::string to_string() const;

  friend bool operator==(const FileRef&, const FileRef&) = default;
};

// Where the bytes of a Data entry are: in memory, or the whole content of a file that is read
// only when asked for.
struct DataStorage {
  std::variant<clip::ClipBytes, FileRef> value;

  static DataStorage in_memory(clip::ClipBytes bytes) { return {std::move(bytes)}; }
  static DataStorage in_memory(base::Bytes bytes) { return {clip::ClipBytes(std::move(bytes))}; }
  static DataStorage on_disk(FileRef file) { return {std::move(file)}; }

  const clip::ClipBytes* bytes() const { return std::get_if<clip::ClipBytes>(&value); }
  const FileRef* file() const { return std::get_if<FileRef>(&value); }

  // All bytes (limit 0) or at most `limit` of them. Bytes in memory are copied (callers never ask
  // for more than they hold); a file is read through a buffered reader to its end or the limit,
  // retrying interrupted reads, and closed in every case. Fails with Io when the file cannot be
  // opened or read; nothing is returned partially.
  std::expected<base::Bytes, Error> read_data(std::size_t limit) const;
  // "len: <n>" in memory; the file's text form on disk.
  std::string to_string() const;

  friend bool operator==(const DataStorage&, const DataStorage&) = default;
};

struct Data {
  DataStorage storage;
  std::string type_identifier;

  // "Data { <type>: <storage> }".
  std::string to_string() const;
  friend bool operator==(const Data&, const Data&) = default;
};

struct File {
  std::string type_identifier;  // "public.file-url" for files read from the pasteboard
  FileRef file_ref;

  // "File { <type>: <file> }".
  std::string to_string() const;
  friend bool operator==(const File&, const File&) = default;
};

// One representation of a pasteboard item.
struct Entry {
  std::variant<Data, File> value;

  const Data* data() const { return std::get_if<Data>(&value); }
  const File* file() const { return std::get_if<File>(&value); }
  const std::string& type_identifier() const;

  // The table row of the type identifier: exported rows first, then imported; an identifier with
  // ASCII capitals that matches neither as written is tried again with them lowered.
  const UTType* uti() const;
  std::string to_string() const;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// One pasteboard item: its entries in the order the pasteboard declared their types, repeats
// included.
struct Item {
  std::vector<Entry> entries;
  friend bool operator==(const Item&, const Item&) = default;
};

Entry data_entry(std::string type_identifier, base::Bytes bytes);
Entry data_entry(std::string type_identifier, std::string_view text);
Entry file_entry(std::string type_identifier, std::string path);

}  // namespace vantorel::pasteboard::clipboard_sys
