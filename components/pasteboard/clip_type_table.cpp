#include "components/pasteboard/clip_type_table.h"

#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::pasteboard {

namespace {

namespace uti = uniform_type_identifiers;

using TypeList = std::vector<const clip::UtType*>;

// Mirrors every row once; the keys and texts stay views into the static rows.
class ClipTypeTable final : public clip::UtTypeTable {
 public:
  ClipTypeTable() {
    mirror_types(uti::EXPORTED_TYPES, exported_);
    mirror_types(uti::IMPORTED_TYPES, imported_);
    mirror_lists(uti::SUPER_TYPES_MAP, super_types_);
    mirror_lists(uti::EXPORTED_FILENAME_EXTENSION_MAP, exported_extensions_);
    mirror_lists(uti::IMPORTED_FILENAME_EXTENSION_MAP, imported_extensions_);
  }

  const clip::UtType* exported_type(std::string_view identifier) const override {
    return find(exported_, identifier);
  }
  const clip::UtType* imported_type(std::string_view identifier) const override {
    return find(imported_, identifier);
  }
  std::span<const clip::UtType* const> super_types(std::string_view identifier) const override {
    return find_list(super_types_, identifier);
  }
  std::span<const clip::UtType* const> exported_types_for_extension(
      std::string_view extension) const override {
    return find_list(exported_extensions_, extension);
  }
  std::span<const clip::UtType* const> imported_types_for_extension(
      std::string_view extension) const override {
    return find_list(imported_extensions_, extension);
  }

 private:
  const clip::UtType* mirror(const uti::UTType* row) {
    auto [it, inserted] = by_row_.try_emplace(row, nullptr);
    if (!inserted) return it->second;
    clip::UtType& type = rows_.emplace_back();
    type.identifier = row->identifier;
    type.parents = row->conforms_to;
    if (row->tags) {
      clip::UtTypeTags tags;
      if (row->tags->filename_extensions)
        tags.filename_extensions = *row->tags->filename_extensions;
      if (row->tags->mime_types) tags.mime_types = *row->tags->mime_types;
      type.tags = tags;
    }
    type.description = row->description.value_or(std::string_view());
    it->second = &type;
    return &type;
  }

  void mirror_types(const uti::TypeMap& map,
                    std::unordered_map<std::string_view, const clip::UtType*>& out) {
    for (const auto& entry : map.entries()) out.emplace(entry.key, mirror(entry.value));
  }

  void mirror_lists(const uti::RowListMap& map,
                    std::unordered_map<std::string_view, TypeList>& out) {
    for (const auto& entry : map.entries()) {
      TypeList list;
      for (const uti::UTType* row : entry.value) list.push_back(mirror(row));
      out.emplace(entry.key, std::move(list));
    }
  }

  static const clip::UtType* find(
      const std::unordered_map<std::string_view, const clip::UtType*>& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
  }

  static std::span<const clip::UtType* const> find_list(
      const std::unordered_map<std::string_view, TypeList>& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) return {};
    return it->second;
  }

  std::deque<clip::UtType> rows_;  // a deque keeps the mirrored rows where they are
  std::unordered_map<const uti::UTType*, const clip::UtType*> by_row_;
  std::unordered_map<std::string_view, const clip::UtType*> exported_;
  std::unordered_map<std::string_view, const clip::UtType*> imported_;
  std::unordered_map<std::string_view, TypeList> super_types_;
  std::unordered_map<std::string_view, TypeList> exported_extensions_;
  std::unordered_map<std::string_view, TypeList> imported_extensions_;
};

}  // namespace

const clip::UtTypeTable& clip_type_table() {
  static const ClipTypeTable table;
  return table;
}

void install_clip_type_table() { clip::install_ut_type_table(&clip_type_table()); }

}  // namespace vantorel::pasteboard
