// Web archives (components/pasteboard): the binary or XML property list browsers put on the
// pasteboard with a copied selection, read for the address of its main resource.

#include <cstddef>
#include <cstdint>

#include "components/pasteboard/web_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vantorel::pasteboard::clipboard_sys::web_archive_source_url(
      vantorel::base::ByteView(data, size));
  return 0;
}
