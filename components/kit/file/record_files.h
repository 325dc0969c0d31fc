#pragma once

// The file steps of doc and template bundles: asking what stands at a path (following symbolic
// links), reading a whole file, creating directories, and replacing a record file whole. Blocking
// file-system calls without shared state; thread-safe.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/clip/error.h"

namespace vantorel::kit::file {

// False also when the path cannot be queried.
bool is_directory_at(const std::filesystem::path& path);
bool is_regular_file_at(const std::filesystem::path& path);
// Whether anything stands at `path`; a link whose target is missing counts as nothing.
bool exists_at(const std::filesystem::path& path);

// Whether `id` names one entry of a directory: not empty, not "." or "..", without '/' or NUL.
// The ids of docs, templates and their snapshots arrive from other devices and name directories,
// so an id that would lead out of its parent directory is refused before anything is written.
bool names_one_entry(std::string_view id);

// What keeps the directory `dir` from opening as a doc or template bundle, checked in this
// order: "Not a directory", "Missing summary file" (no regular file `summary_file` in it),
// "Missing <record_label> file" (no regular file `record_file`); none when both files are there.
std::optional<std::string> missing_bundle_entry(const std::filesystem::path& dir,
                                                std::string_view summary_file,
                                                std::string_view record_file,
                                                std::string_view record_label);

std::expected<std::string, clip::IoError> read_whole_file(const std::filesystem::path& path);

// `dir` and its missing parents (0777 before the umask); an existing directory is accepted.
std::expected<void, clip::IoError> create_dir_all(const std::filesystem::path& dir);

// Replaces the file at `path` with `text` through a hidden temporary file beside it and a rename,
// so a failure half-way (a full disk) leaves the previous file as it was.
std::expected<void, clip::IoError> replace_record_file(const std::filesystem::path& path,
                                                       std::string_view text);

}  // namespace vantorel::kit::file
