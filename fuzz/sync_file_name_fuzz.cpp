// The names of downloaded cloud objects (components/kit/sync/local_file): the input is the local
// path. Whatever it holds, a file name is a non-empty piece of the path without a separator, the
// pack extension a suffix of it, and a LocalFile's texts valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/base/text/utf8.h"
#include "components/kit/sync/local_file.h"
#include "fuzz/fuzz_check.h"

namespace ks = vantorel::kit::sync;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto name = ks::path_file_name(path);
  const auto ext = ks::pack_extension(path);
  FUZZ_CHECK(!ext || name, "an extension needs a file name");
  if (name) {
    FUZZ_CHECK(!name->empty() && name->find('/') == std::string_view::npos,
               "a file name is one component");
    FUZZ_CHECK(path.find(*name) != std::string_view::npos, "the file name is a piece of the path");
    FUZZ_CHECK(!ext || name->ends_with(*ext), "the extension ends the file name");
  }
  const auto file = ks::LocalFile::from_path(path, 0, size, false);
  FUZZ_CHECK(file.has_value() == name.has_value(), "a LocalFile exactly with a file name");
  if (file) {
    FUZZ_CHECK(vantorel::base::text::is_valid_utf8(file->id), "the id is UTF-8");
    FUZZ_CHECK(vantorel::base::text::is_valid_utf8(file->path), "the path is UTF-8");
    FUZZ_CHECK(!(file->is_clipddarire() && file->is_cliptplpack()), "one pack kind at most");
  }
  return 0;
}
