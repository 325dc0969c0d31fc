#pragma once

// DataMaintenanceObserver: how a long data operation (garbage collection, integrity checks,
// backups, bulk deletions) tells the application how far it has come. The application implements
// it and forwards each report to the interface as a data-maintenance progress event.
//
// Shared by reference counting and called from the runtime's worker threads: implementations must
// be thread-safe and must not block for long.

#include <cstdint>
#include <string>

namespace vantorel::kit::data_manager {

// What a finished maintenance job hands to on_finished: one form per kind of job, defined with
// the jobs that report them.
struct MaintenanceOutcome;

class DataMaintenanceObserver {
 public:
  virtual ~DataMaintenanceObserver() = default;

  // What the implementation is, for debug output.
  virtual std::string debug_string() const = 0;
  // Progress so far; each job says what its three numbers count (a list deletion: ids
  // processed, ids in the list, and 0).
  virtual void on_progress(std::uint64_t scanned, std::uint64_t total_hint,
                           std::uint64_t reclaimed_bytes) = 0;
  // Once, when a job that reports its outcome has finished successfully.
  virtual void on_finished(const MaintenanceOutcome& outcome) = 0;
};

}  // namespace vantorel::kit::data_manager
