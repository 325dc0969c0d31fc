#pragma once

// What cloud sync tells the application through its monitor (observers.h): the changes found in
// the cloud storage with the listing position, the peer of a failed signal, and the outcome of a
// push. The storage backends, the sync service and the application all speak about them in
// these types, which is why they sit below every one of them. Plain values that own their texts;
// thread-compatible. Times are milliseconds since the Unix epoch.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantorel::foundation::cloud_sync {

// Content fingerprints of a stored object, where known.
struct Hashes {
  std::optional<std::string> sha1;
  std::optional<std::string> etag;  // as the storage reported it

  friend bool operator==(const Hashes&, const Hashes&) = default;
};

// The facts of a stored object.
struct Metadata {
  std::optional<std::string> mime;  // only where the storage reported a content type
  Hashes hashes;
  std::uint64_t size = 0;  // 0 for a folder
  std::uint64_t created = 0;
  std::uint64_t modified = 0;  // the time that orders changes
  bool is_dir = false;

  friend bool operator==(const Metadata&, const Metadata&) = default;
};

// One object of the cloud storage.
struct File {
  std::string id;    // the object key (S3) or the resource's href (WebDAV)
  std::string name;  // the last "/"-separated component of the id
  Metadata metadata;

  friend bool operator==(const File&, const File&) = default;
};

// An object that was removed.
struct DeletedFile {
  std::string id;
  std::uint64_t deleted_at = 0;

  friend bool operator==(const DeletedFile&, const DeletedFile&) = default;
};

// One change in the storage: an object created or modified (its current File), or removed.
struct FileEvent {
  std::variant<File, DeletedFile> value;

  const File* changed() const { return std::get_if<File>(&value); }
  const DeletedFile* deleted() const { return std::get_if<DeletedFile>(&value); }

  friend bool operator==(const FileEvent&, const FileEvent&) = default;
};

// How far change detection has come; only the backend that issued it reads `value`.
struct PageToken {
  std::string value;
  std::uint64_t timestamp = 0;

  friend bool operator==(const PageToken&, const PageToken&) = default;
};

// The other device of a sync, as shown to the user.
struct DeviceRef {
  std::string display_name;
  std::optional<std::string> device_id;  // a hyphenated UUID where the channel gives one

  friend bool operator==(const DeviceRef&, const DeviceRef&) = default;
};

// A batch of changes found in the cloud storage, by a listing or a realtime notice.
struct CloudChangesDiscovered {
  std::vector<FileEvent> changes;  // in the order found
  // The position the next listing continues from, when the batch comes from a listing.
  std::optional<PageToken> page_token;
  // The device the changes came from, when a realtime notice named one.
  std::optional<DeviceRef> peer;
  // Set for the result of a full change check, which the application takes as one batch after
  // saving the listing position; clear for a single notice, handled event by event.
  bool full_check = false;

  friend bool operator==(const CloudChangesDiscovered&, const CloudChangesDiscovered&) = default;
};

// Which sync round pushed an item.
enum class CloudSyncSource : std::uint8_t { Instant = 0, Full = 1, Favorites = 2 };

// Why a push was put off: the item exceeds the size limit of automatic sync.
struct AutomaticSizeLimit {
  std::uint64_t actual_bytes = 0;
  std::size_t limit_bytes = 0;

  friend bool operator==(const AutomaticSizeLimit&, const AutomaticSizeLimit&) = default;
};
using ActivityDeferredReason = std::variant<AutomaticSizeLimit>;

// How a push (or another sync activity) ended.
struct ActivitySuccess {
  friend bool operator==(const ActivitySuccess&, const ActivitySuccess&) = default;
};
struct ActivityFailed {
  std::optional<std::string> code;  // a stable error code, where there is one
  std::string message;

  friend bool operator==(const ActivityFailed&, const ActivityFailed&) = default;
};
struct ActivityDeferred {
  ActivityDeferredReason reason;

  friend bool operator==(const ActivityDeferred&, const ActivityDeferred&) = default;
};
struct ActivityUnconfirmed {
  ActivityDeferredReason reason;

  friend bool operator==(const ActivityUnconfirmed&, const ActivityUnconfirmed&) = default;
};
using ActivityStatus =
    std::variant<ActivitySuccess, ActivityFailed, ActivityDeferred, ActivityUnconfirmed>;

}  // namespace vantorel::foundation::cloud_sync
