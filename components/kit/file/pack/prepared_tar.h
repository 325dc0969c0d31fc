#pragma once

// Writing the tar stream of a pack plan: the plan's entries in its order, each file read through
// the handle opened at planning and held to the size planned for it, then the end marker, the
// final check that no source changed, and the release of the plan's files and temporary
// directories. Blocking; copies through a small fixed buffer, never a whole file. The plan is
// used by one thread at a time.

#include <expected>
#include <string>
#include <variant>

#include "components/base/fs/fd.h"
#include "components/clip/error.h"
#include "components/kit/file/pack/error.h"
#include "components/kit/file/pack/prepared_pack.h"
#include "components/kit/file/pack/vnpack_writer.h"

namespace vantorel::kit::file::pack {

// How writing a planned tar failed, before it is told as a pack error.
struct PreparedTarWriteError {
  struct InvalidPath {
    std::string path;
  };
  struct SourceChanged {
    std::string path;  // the entry whose source did not hold its planned size
  };
  std::variant<InvalidPath, SourceChanged, clip::IoError> cause;
};

// InvalidPath: VnPackCorrupt "invalid prepared tar entry path: {}"; SourceChanged:
// SourceChangedDuringPack with the path; an I/O error of kind other that says the pack source
// differs from the plan: SourceChangedDuringPack with its text; any other I/O error: Io.
Error map_tar_write_error(PreparedTarWriteError error);

// Writes the plan's tar stream (every entry, then the 1,024-byte end marker) into `out`. Stops at
// the first failure. Errors: VnPackCorrupt (bindings or lengths that contradict the plan, an
// entry path that is not relative and normal), SourceChangedDuringPack (a source shorter or
// longer than planned), Io.
std::expected<void, Error> write_prepared_tar(PreparedPack& pack, ByteWriter& out);

// Ends a plan after its tar was written with `written`: when that succeeded, checks every source
// with validate_final (the first failure wins); then closes every source and removes the
// artifacts. A removal failure after success is the result (Io); after a failure it is logged
// ("temporary pack files kept") and the first error stands.
std::expected<void, Error> finish_prepared_pack(PreparedPack pack,
                                                std::expected<void, Error> written);

// Writes the plan's tar stream into the pipe's `write_end` and ends the plan as
// finish_prepared_pack does. Returns the write end on success; closing it ends the reader's
// input. Errors: those of write_prepared_tar and finish_prepared_pack.
std::expected<base::UniqueFd, Error> write_prepared_tar_into(PreparedPack pack,
                                                             base::UniqueFd write_end);

}  // namespace vantorel::kit::file::pack
