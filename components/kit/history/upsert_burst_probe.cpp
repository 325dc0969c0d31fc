// Upserts text clips one after another into the history at <db> and <root>, holding the search
// index, and prints the id of every clip whose upsert returned, one per line, flushed at once:
// the list of acknowledged clips a test compares with what survives a SIGKILL. Runs until
// killed, or for <count> clips when given.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "components/base/async/runtime.h"
#include "components/base/async/task.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/sample_clips.h"

namespace {

class NoPassword final : public vantorel::kit::file::bundle::PasswordProvider {
 public:
  std::optional<std::string> get_master_password() const override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel;
  if (argc != 3 && argc != 4) return 2;
  const std::filesystem::path db = argv[1];
  const std::filesystem::path root = argv[2];
  const long count = argc == 4 ? std::strtol(argv[3], nullptr, 10) : -1;
  base::Runtime runtime({.worker_threads = 2, .blocking_threads = 4, .name = "burst"});
  auto history = kit::history::ClipHistoryManager::with_device(
      runtime, db, root, std::make_shared<NoPassword>(),
      clip::ClipDevice{.id = "burst-device", .name = "Burst"},
      std::make_shared<std::atomic<bool>>(false), nullptr, nullptr, /*owns_index=*/true);
  if (!history) {
    fmt::print(stderr, "{}\n", history.error().to_string());
    return 3;
  }
  const auto pid = static_cast<long>(getpid());
  for (long i = 0; count < 0 || i < count; ++i) {
    auto clip = kit::history::create_clip_from_text(
        fmt::format("burst clip {} of process {}: the quick brown fox", i, pid));
    auto stored = base::spawn_and_wait(
        runtime, (*history)->upsert_with_options(std::move(clip), std::nullopt));
    if (!stored || !*stored) {
      fmt::print(stderr, "upsert {} failed\n", i);
      return 4;
    }
    fmt::print("{}\n", (**stored).summary.id);
    std::fflush(stdout);
  }
  return 0;
}
