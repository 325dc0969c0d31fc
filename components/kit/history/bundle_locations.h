#pragma once

// Where the history keeps its bundles under a data root: clips in "clips", docs in "docs",
// templates in "templates", each a directory named by the item id with the extension
// "clipbundle", "clipdocbundle" or "cliptplbundle". The extension is set on the id's file name, so
// an id that already ends in a dot and a suffix has that suffix replaced. Paths are only formed;
// the existence tests look at the file system. Stateless; thread-safe.

#include <filesystem>
#include <string_view>

namespace vantorel::kit::history {

inline constexpr std::string_view kClipsDir = "clips";
inline constexpr std::string_view kDocsDir = "docs";
inline constexpr std::string_view kTemplatesDir = "templates";

// Whether `id` names an entry of one directory: not empty, not "." or "..", without '/' or NUL.
// Ids of the history (content ids, UUIDs) always are.
bool is_plain_item_id(std::string_view id);

std::filesystem::path clip_bundle_path(const std::filesystem::path& root, std::string_view id);
std::filesystem::path doc_bundle_path(const std::filesystem::path& root, std::string_view id);
std::filesystem::path template_bundle_path(const std::filesystem::path& root, std::string_view id);

// True when the bundle path is a directory (links followed). A path that cannot be examined
// counts as absent, and so does every id that is not plain (it could name a place outside the
// bundle directory).
bool doc_bundle_exists(const std::filesystem::path& root, std::string_view id);
bool template_bundle_exists(const std::filesystem::path& root, std::string_view id);

}  // namespace vantorel::kit::history
