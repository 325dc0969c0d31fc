#pragma once

// Reading files and whole directory trees back in tests, so an unpacked or copied tree compares
// with one ==. Test-only.

#include <filesystem>
#include <map>
#include <string>

#include "components/base/bytes.h"
#include "components/base/crypto/hash_blake3.h"
#include "tests/support/temp_dir.h"

namespace vantorel::testing {

// Every entry below `root` by its relative name ('/' between components): a directory as
// "<dir>", a file as its content, or as "blake3:<hex>" from 100 bytes on, so a failure prints
// something readable.
inline std::map<std::string, std::string> file_tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string content = e.is_directory() ? "<dir>" : read_file(e.path());
    out[e.path().lexically_relative(root).generic_string()] =
        content.size() < 100 ? content : "blake3:" + base::blake3_hex(base::as_bytes(content));
  }
  return out;
}

}  // namespace vantorel::testing
