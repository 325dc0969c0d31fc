#pragma once

// The MIME-type table used to choose applications that can open a file: records that tie MIME
// types and filename extensions to Uniform Type Identifiers, and a direct map from extensions to
// identifiers. Users take the first identifier of an answer (for a MIME type, the first of the
// record's `utis`) and look it up in the type table.

#include <optional>
#include <span>
#include <string_view>

#include "components/pasteboard/static_string_map.h"

namespace vantorel::pasteboard::universal_type {

// One record of the table: a short `name` ("mp3", "txt"), its MIME types and alternate MIME
// types, the type identifiers it stands for, its filename extensions and an optional English
// description. Immutable static data living as long as the program; thread-safe.
struct UniversalType {
  std::string_view name;
  std::span<const std::string_view> mime_types;
  std::span<const std::string_view> alternate_mime_types;
  std::span<const std::string_view> utis;
  std::span<const std::string_view> extensions;
  std::optional<std::string_view> description;
};

using MimeTypeMap = StaticStringMap<const UniversalType*>;
using ExtensionMap = StaticStringMap<std::span<const std::string_view>>;

// Every MIME type and alternate MIME type of every record, in lower case -> its record (each
// key names exactly one record).
extern const MimeTypeMap BY_MIME_TYPE;
// Lower-case extension -> type identifiers in a fixed order. A table of its own: its keys are
// not those of the type table's extension maps.
extern const ExtensionMap BY_DIRECT_EXTENSION;

// Every record, in table order.
std::span<const UniversalType> records() noexcept;

// The record stored under `key` in `map`, or nullptr. A key with ASCII capitals that is not
// found as written is tried once more with them lowered ("AUDIO/MPEG" finds "audio/mpeg").
const UniversalType* lookup_single(const MimeTypeMap& map, std::string_view key) noexcept;

// The identifiers stored under `key` in `map`, with the same lower-case retry; empty when the
// key is absent. The span points into static data.
std::span<const std::string_view> lookup_str_slice(const ExtensionMap& map,
                                                   std::string_view key) noexcept;

}  // namespace vantorel::pasteboard::universal_type
