#pragma once

// Helpers of the pasteboard tests: a scratch directory, pasteboard items built as another
// application would put them, and the clip type table, which every test binary installs once.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"
#include "components/platform/pasteboard.h"
#include "tests/support/temp_dir.h"

namespace vantorel::pasteboard::testing {

using ScratchDir = vantorel::testing::TempDir;

base::Bytes bytes_of(std::string_view text);
std::string text_of(const base::Bytes& bytes);

// A pasteboard item with one representation per (type, bytes) pair, in order.
platform::PasteboardItem pasteboard_item(
    std::vector<std::pair<std::string, std::string>> representations);

// "file://" followed by the percent-encoded absolute path, as a pasteboard holds a file URL.
std::string file_url(const std::filesystem::path& path);

}  // namespace vantorel::pasteboard::testing
