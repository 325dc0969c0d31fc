#pragma once

// Names of the hidden temporary files and directories that bundle and pack code creates beside
// their destination: a prefix such as ".tmp", ".vn-staging-" or ".vn-pack-out-" and 6 random
// letters and digits. Callers create the name exclusively and draw again when it is taken.
// Thread-safe.

#include <string>
#include <string_view>

namespace vantorel::kit::file {

std::string random_temp_name(std::string_view prefix);

}  // namespace vantorel::kit::file
