#pragma once

// Plans of whole bundle directories for the tests of the pack plan, the planned tar writer and
// the pack stream. Test-only.

#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "components/kit/file/pack/prepared_pack.h"

namespace vantorel::kit::file::pack {

// Collects and assembles the bundle directory `dir`, failing the test on an error.
inline PreparedPack plan_of(const std::filesystem::path& dir) {
  CollectedEntries entries;
  auto collected = collect_root_entries(dir, dir, entries);
  EXPECT_TRUE(collected) << collected.error().to_string();
  auto pack = PreparedPack::assemble(std::move(entries));
  EXPECT_TRUE(pack) << pack.error().to_string();
  return std::move(*pack);
}

}  // namespace vantorel::kit::file::pack
