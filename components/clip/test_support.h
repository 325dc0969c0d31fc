#pragma once

// Test helpers: a small type table holding the entries the clip model relies on, and a scratch
// directory that is removed afterwards.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "components/clip/ut_type.h"
#include "tests/support/temp_dir.h"

namespace vantorel::clip::testing {

// A type table with a handful of real entries (text, HTML, images, video, URLs, folders, PDF).
class SampleTypeTable final : public UtTypeTable {
 public:
  SampleTypeTable();
  const UtType* exported_type(std::string_view identifier) const override;
  const UtType* imported_type(std::string_view identifier) const override;
  std::span<const UtType* const> super_types(std::string_view identifier) const override;
  std::span<const UtType* const> exported_types_for_extension(
      std::string_view extension) const override;
  std::span<const UtType* const> imported_types_for_extension(
      std::string_view extension) const override;

 private:
  std::map<std::string, const UtType*, std::less<>> exported_;
  std::map<std::string, const UtType*, std::less<>> imported_;
  std::map<std::string, std::vector<const UtType*>, std::less<>> supers_;
  std::map<std::string, std::vector<const UtType*>, std::less<>> exported_ext_;
  std::map<std::string, std::vector<const UtType*>, std::less<>> imported_ext_;
};

const SampleTypeTable& sample_types();

using ScratchDir = vantorel::testing::TempDir;

}  // namespace vantorel::clip::testing
