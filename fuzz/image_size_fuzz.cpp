// The image-size reader (components/platform): the size read from the bytes in memory must be the
// one read from the same bytes as a file through the buffered reader, and reading must end on any
// header however its lengths, offsets and counts are made.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "components/platform/image_size.h"
#include "fuzz/fuzz_check.h"

namespace platform = vantorel::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vantorel::base::ByteView bytes(data, size);
  const auto in_memory = platform::image_size(bytes);
  if (in_memory) FUZZ_CHECK(in_memory->width > 0 && in_memory->height > 0, "sizes are positive");
  if (in_memory) FUZZ_CHECK(platform::image_format(bytes).has_value(), "a size has a format");

  // The same bytes as a file, without touching the disk.
  const int fd = ::memfd_create("image", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (written == size) {
    const auto from_file = platform::image_size_of_file("/proc/self/fd/" + std::to_string(fd));
    FUZZ_CHECK(from_file == in_memory, "a file and its bytes in memory have the same size");
  }
  ::close(fd);
  return 0;
}
