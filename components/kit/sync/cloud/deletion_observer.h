#pragma once

// CloudDeletionObserver: how cloud sync tells the history about items that were deleted in the
// cloud storage, so that they go from this device too. The history implements it; the cloud sync
// service holds at most one, installed by its owner.
//
// Called from tasks of the core's runtime: an implementation must be thread-safe and return at
// once, doing its work in a task of its own.

#include <string>
#include <vector>

namespace vantorel::kit::sync::cloud {

class CloudDeletionObserver {
 public:
  virtual ~CloudDeletionObserver() = default;

  // What the implementation is, for debug output.
  virtual std::string debug_string() const = 0;
  // The items with these ids were deleted in the cloud storage. Returns at once; nothing of the
  // local deletion is reported back.
  virtual void on_cloud_clips_deleted(std::vector<std::string> ids) = 0;
};

}  // namespace vantorel::kit::sync::cloud
