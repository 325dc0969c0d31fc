#pragma once

// Version vectors and the merge of docs and templates edited on several devices. Every copy of a
// doc or template carries a version vector: one counter per device that has edited it (a device
// missing from a vector counts as 0). When a remote copy meets the local one, the merger says
// which copy wins, or builds a merged copy when both sides changed independently; the history
// stores what it returns.
//
// Pure functions over values: no input or output, no logging, no errors. Thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/file/template/template.h"

namespace vantorel::kit::sync {

using VersionVector = std::map<std::string, std::uint64_t>;

// How a first vector compares with a second.
enum class VersionOrder : std::uint8_t {
  Greater = 0,    // at least the second everywhere, greater somewhere
  Less = 1,       // the second is at least the first everywhere, greater somewhere
  Equal = 2,      // equal everywhere (missing counts as 0)
  Concurrent = 3  // each greater somewhere
};

// The element-wise maximum of the two vectors.
VersionVector merge_version_vectors(const VersionVector& first, const VersionVector& second);

// The order of `first` against `second` over the union of their devices.
VersionOrder compare_version_vectors(const VersionVector& first, const VersionVector& second);

// A concurrent merge keeps at most this many of the newest snapshots.
inline constexpr std::size_t kMaxDocSnapshots = 10;
inline constexpr std::size_t kMaxTemplateSnapshots = 3;

struct DocMergeResult {
  enum class Kind : std::uint8_t { UseLocal = 0, UseRemote = 1, Merged = 2 };

  Kind kind = Kind::UseLocal;
  // UseLocal: the local doc, or the merged doc when the merge changed nothing visible;
  // UseRemote: the remote doc unchanged; Merged: the merged doc.
  file::doc::ClipDoc doc;

  // Whether the history stores the doc: everything but UseLocal.
  bool saves() const { return kind != Kind::UseLocal; }
};

// "use_local", "use_remote" or "merged".
std::string_view doc_merge_kind_name(DocMergeResult::Kind kind);

struct TemplateMergeResult {
  enum class Kind : std::uint8_t { UseLocal = 0, UseRemote = 1, Merged = 2, Unchanged = 3 };

  Kind kind = Kind::Unchanged;
  // The template carried by UseLocal, UseRemote and Merged; none for Unchanged.
  std::optional<file::template_::Template> template_;

  bool saves() const { return kind == Kind::UseRemote || kind == Kind::Merged; }
};

class DocMerger {
 public:
  // Decides between the local doc (whose local_device_id the caller has set to this device) and
  // the remote one by their version vectors: the dominating side wins; on equal vectors the
  // remote wins only when it was updated later; concurrent edits are merged (remote title, tags
  // and metadata when the remote copy is newer; the union of snapshots, the newest ten kept; the
  // vectors' maximum plus one for this device; revision one past the larger). A merge that
  // changes neither the snapshot ids, the current snapshot, the title nor the tags is UseLocal
  // with the merged doc.
  static DocMergeResult merge(file::doc::ClipDoc local, file::doc::ClipDoc remote);
};

class TemplateMerger {
 public:
  // As DocMerger, for templates: the newest three snapshots are kept; equal vectors with equal
  // update times give Unchanged when both current snapshots agree; a concurrent merge that
  // changes neither the snapshot ids, the current snapshot, the name nor the tags gives
  // Unchanged.
  static TemplateMergeResult merge(file::template_::Template local,
                                   file::template_::Template remote);
};

}  // namespace vantorel::kit::sync
