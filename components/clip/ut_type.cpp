#include "components/clip/ut_type.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "components/base/text/ascii.h"
#include "components/base/text/utf8.h"
#include "components/clip/local_file_path.h"

namespace vantorel::clip {

namespace {

bool same_list(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

class EmptyTable final : public UtTypeTable {
 public:
  const UtType* exported_type(std::string_view) const override { return nullptr; }
  const UtType* imported_type(std::string_view) const override { return nullptr; }
  std::span<const UtType* const> super_types(std::string_view) const override { return {}; }
  std::span<const UtType* const> exported_types_for_extension(std::string_view) const override {
    return {};
  }
  std::span<const UtType* const> imported_types_for_extension(std::string_view) const override {
    return {};
  }
};

std::atomic<const UtTypeTable*> g_table{nullptr};

const UtType* find_for_extension(const UtTypeTable& table, std::string_view extension) {
  auto exported = table.exported_types_for_extension(extension);
  if (!exported.empty()) return exported.front();
  auto imported = table.imported_types_for_extension(extension);
  if (!imported.empty()) return imported.front();
  return nullptr;
}

}  // namespace

std::optional<std::string_view> UtType::preferred_filename_extension() const {
  if (!tags || tags->filename_extensions.empty()) return std::nullopt;
  return tags->filename_extensions.front();
}

bool operator==(const UtType& a, const UtType& b) {
  if (a.identifier != b.identifier || a.description != b.description) return false;
  if (a.parents.has_value() != b.parents.has_value()) return false;
  if (a.parents && !same_list(*a.parents, *b.parents)) return false;
  if (a.tags.has_value() != b.tags.has_value()) return false;
  if (a.tags && (!same_list(a.tags->filename_extensions, b.tags->filename_extensions) ||
                 !same_list(a.tags->mime_types, b.tags->mime_types))) {
    return false;
  }
  return true;
}

void install_ut_type_table(const UtTypeTable* table) { g_table.store(table); }

const UtTypeTable& ut_type_table() {
  static const EmptyTable empty;
  const UtTypeTable* t = g_table.load();
  return t != nullptr ? *t : empty;
}

const UtType* find_ut_type(const UtTypeTable& table, std::string_view identifier) {
  if (const UtType* t = table.exported_type(identifier)) return t;
  return table.imported_type(identifier);
}

bool ut_type_conforms(const UtTypeTable& table, const UtType& type, const UtType& target) {
  if (type == target) return true;
  for (const UtType* ancestor : table.super_types(type.identifier)) {
    if (*ancestor == target) return true;
  }
  return false;
}

const UtType* ut_type_from_path(const UtTypeTable& table, const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return find_ut_type(table, "public.symlink");
    if (S_ISDIR(st.st_mode)) return find_ut_type(table, "public.directory");
  }
  const auto name = last_path_component(path.native());
  if (!name) return nullptr;
  const auto dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return nullptr;
  const std::string extension = base::text::lossy_utf8(name->substr(dot + 1));
  if (extension.empty()) return nullptr;
  if (const UtType* t = find_for_extension(table, extension)) return t;
  const std::string lower = base::text::ascii_lowercase(extension);
  if (lower == extension) return nullptr;
  return find_for_extension(table, lower);
}

}  // namespace vantorel::clip
