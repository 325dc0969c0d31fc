#include "components/kit/file/pack/pack_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "components/base/async/task.h"
#include "components/base/crypto/random.h"
#include "components/base/fs/fd.h"
#include "components/kit/file/pack/vnpack_reader.h"
#include "tests/support/file_tree.h"
#include "components/kit/file/pack/plan_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::file::pack {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using testing::file_tree;
using testing::read_file;
using testing::TempDir;

constexpr std::string_view kMaterial = "stream key material";

std::string random_text(std::size_t n) {
  std::string s(n, '\0');
  base::random_fill(std::span(reinterpret_cast<std::uint8_t*>(s.data()), n));
  return s;
}

// How many of this process's open files are `path`.
int open_handles_of(const fs::path& path) {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec) == path) ++n;
  }
  return n;
}

struct Drained {
  std::string bytes;
  std::optional<std::string> error;  // the error item's text
};

asio::awaitable<Drained> drain(PackStream& stream, std::size_t limit = SIZE_MAX) {
  Drained out;
  std::uint8_t buf[100'000];
  while (out.bytes.size() < limit) {
    auto n = co_await stream.read(std::span(buf, std::min(sizeof buf, limit - out.bytes.size())));
    if (!n) {
      out.error = n.error().to_string();
      // Nothing follows the error item but the end.
      auto after = co_await stream.read(buf);
      EXPECT_TRUE(after && *after == 0);
      break;
    }
    if (*n == 0) break;
    out.bytes.append(reinterpret_cast<const char*>(buf), *n);
  }
  co_return out;
}

class PackStreamTest : public ::testing::Test {
 protected:
  struct Produced {
    Drained drained;
    std::optional<PackStreamCompletionReceiver::Outcome> completion;
    std::uint64_t total_len = 0;
  };

  Produced produce(PreparedPack pack, bool encrypted) {
    auto selector = KdfSelector::create("clip-7");
    PackStream stream =
        PackStream::encode_prepared(runtime_, std::move(pack), *selector,
                                    encrypted ? std::optional<std::string>(kMaterial)
                                              : std::nullopt);
    PackStreamCompletionReceiver completion = std::move(*stream.completion);
    stream.completion.reset();
    Produced out;
    out.total_len = stream.total_len();
    out.drained = vantorel::testing::wait_for(runtime_, drain(stream));
    out.completion = vantorel::testing::wait_for(runtime_, completion.wait());
    return out;
  }

  // Unpacks a produced pack with the stream pack reader and returns the tree it gives.
  std::map<std::string, std::string> unpack(const std::string& bytes, const fs::path& dest) {
    MemoryPackSource source(base::as_bytes(bytes));
    const KeyMaterialProvider provider = [](const KdfSelector&) -> std::optional<base::Bytes> {
      return base::Bytes(kMaterial.begin(), kMaterial.end());
    };
    auto selector = decompress_vnpack(source, dest, &provider, "clip-7");
    EXPECT_TRUE(selector) << selector.error().to_string();
    return file_tree(dest);
  }

  base::Runtime runtime_{base::RuntimeOptions{.worker_threads = 2, .blocking_threads = 2}};
  TempDir dir_;
};

TEST_F(PackStreamTest, EmptyPlansGiveTheEndMarkerOnly) {
  struct Case {
    bool encrypted;
    std::uint64_t len;
  };
  for (const Case c : {Case{false, 1'124}, Case{true, 1'140}}) {
    fs::create_directories(dir_ / "empty");
    Produced p = produce(plan_of(dir_ / "empty"), c.encrypted);
    EXPECT_EQ(p.total_len, c.len);
    ASSERT_FALSE(p.drained.error) << *p.drained.error;
    EXPECT_EQ(p.drained.bytes.size(), c.len);
    ASSERT_TRUE(p.completion && *p.completion);
    EXPECT_EQ((*p.completion)->written, c.len);
    EXPECT_EQ((*p.completion)->digest, base::blake3(base::as_bytes(p.drained.bytes)));
    EXPECT_TRUE(unpack(p.drained.bytes, dir_ / (c.encrypted ? "out-enc" : "out-plain")).empty());
  }
}

TEST_F(PackStreamTest, TarOfExactlyOneChunkIsSealedAsTheFinalChunk) {
  // 512 header + 64,000 data + 1,024 end marker = 65,536.
  dir_.write("one/f", random_text(64'000));
  PreparedPack pack = plan_of(dir_ / "one");
  ASSERT_EQ(pack.plan.tar_len, 65'536u);
  Produced p = produce(std::move(pack), true);
  ASSERT_FALSE(p.drained.error) << *p.drained.error;
  EXPECT_EQ(p.drained.bytes.size(), 100u + 65'552u);
  EXPECT_EQ(unpack(p.drained.bytes, dir_ / "out"), file_tree(dir_ / "one"));
}

TEST_F(PackStreamTest, PlainAndEncryptedStreamsReadBackByteForByte) {
  dir_.write("b/info.clipsummary", "{\"id\":\"clip-7\"}");
  dir_.write("b/data/blob", random_text(3 * 1'048'576 + 777));
  dir_.write("b/data/" + std::string(150, 'n') + "/" + std::string(180, 'm'), "deep");
  dir_.write("b/empty", "");
  fs::create_directories(dir_ / "b/nothing");
  for (const bool encrypted : {false, true}) {
    PreparedPack pack = plan_of(dir_ / "b");
    const std::uint64_t declared = declared_pack_len(pack.plan.tar_len, encrypted);
    Produced p = produce(std::move(pack), encrypted);
    ASSERT_FALSE(p.drained.error) << *p.drained.error;
    EXPECT_EQ(p.total_len, declared);
    EXPECT_EQ(p.drained.bytes.size(), declared);
    ASSERT_TRUE(p.completion && *p.completion);
    EXPECT_EQ((*p.completion)->written, declared);
    EXPECT_EQ((*p.completion)->digest, base::blake3(base::as_bytes(p.drained.bytes)));
    EXPECT_EQ(unpack(p.drained.bytes, dir_ / (encrypted ? "out-enc" : "out-plain")),
              file_tree(dir_ / "b"));
    EXPECT_EQ(open_handles_of(dir_ / "b/data/blob"), 0);
  }
}

TEST_F(PackStreamTest, ProducerWaitsWhileFourBuffersAreQueued) {
  std::atomic<int> handed{0};
  const std::string mib(kPackStreamBufferSize, 'x');
  PackStream::Producer producer = [&handed, &mib](ChannelWriter& writer)
      -> std::expected<FinalPackWriter::Totals, Error> {
    FinalPackWriter out(writer);
    for (int i = 0; i < 8; ++i) {
      if (auto w = out.write_all(base::as_bytes(mib)); !w) return std::unexpected(Error(w.error()));
      ++handed;
    }
    return out.finish();
  };
  PackStream stream = PackStream::encode_with(runtime_, 8 * mib.size(), producer);
  auto wait_for = [&handed](int n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handed < n && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return handed.load();
  };
  EXPECT_EQ(wait_for(4), 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(handed.load(), 4);  // the fifth hand-over waits for room

  Drained first = vantorel::testing::wait_for(runtime_, drain(stream, mib.size()));
  EXPECT_EQ(first.bytes.size(), mib.size());
  EXPECT_EQ(wait_for(5), 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(handed.load(), 5);

  Drained rest = vantorel::testing::wait_for(runtime_, drain(stream));
  EXPECT_FALSE(rest.error);
  EXPECT_EQ(first.bytes.size() + rest.bytes.size(), 8 * mib.size());
  EXPECT_EQ(handed.load(), 8);
  auto done = vantorel::testing::wait_for(runtime_, stream.completion->wait());
  ASSERT_TRUE(done && *done);
  EXPECT_EQ((*done)->written, 8 * mib.size());
}

TEST_F(PackStreamTest, DroppedReaderStopsTheProducerAndClosesEverySource) {
  dir_.write("b/big", random_text(6 * 1'048'576));
  dir_.write("b/small", "abc");
  for (const bool encrypted : {false, true}) {
    auto selector = KdfSelector::create("clip-7");
    std::optional<PackStream> stream = PackStream::encode_prepared(
        runtime_, plan_of(dir_ / "b"), *selector,
        encrypted ? std::optional<std::string>(kMaterial) : std::nullopt);
    PackStreamCompletionReceiver completion = std::move(*stream->completion);
    Drained first = vantorel::testing::wait_for(runtime_, drain(*stream, 1'048'576));
    EXPECT_EQ(first.bytes.size(), 1'048'576u);
    stream.reset();
    auto done = vantorel::testing::wait_for(runtime_, completion.wait());
    ASSERT_TRUE(done);
    ASSERT_FALSE(*done);
    EXPECT_EQ(done->error().to_string(), "Io: reader has closed") << encrypted;
    EXPECT_EQ(open_handles_of(dir_ / "b/big"), 0) << encrypted;
    EXPECT_EQ(open_handles_of(dir_ / "b/small"), 0) << encrypted;
  }
}

TEST_F(PackStreamTest, SourceRewrittenInPlaceFailsAfterAllTarBytes) {
  const fs::path file = dir_.write("b/f", "hello");
  const timespec old_time[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_time, 0), 0);
  PreparedPack pack = plan_of(dir_ / "b");
  const std::uint64_t declared = declared_pack_len(pack.plan.tar_len, false);
  {
    base::UniqueFd w(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(base::write_all(w.get(), base::as_bytes("HELLO")));
  }
  const timespec new_time[2] = {{1'000'000'009, 0}, {1'000'000'009, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), new_time, 0), 0);
  Produced p = produce(std::move(pack), false);
  EXPECT_EQ(p.drained.bytes.size(), declared);
  ASSERT_TRUE(p.drained.error);
  EXPECT_EQ(p.drained.error->rfind(
                "SourceChangedDuringPack: same-handle fingerprint changed: initial="
                "SourceFingerprint { len: 5, modified: Some(1000000000.000000000)",
                0),
            0u)
      << *p.drained.error;
  ASSERT_TRUE(p.completion && !*p.completion);
  EXPECT_EQ(p.completion->error().to_string(), *p.drained.error);
}

TEST_F(PackStreamTest, SourceThatGrewEndsTheStreamWithTheEntryNamed) {
  const std::size_t size = 2 * 1'048'576 + 5;
  const fs::path file = dir_.write("b/f", random_text(size));
  PreparedPack pack = plan_of(dir_ / "b");
  {
    std::ofstream(file, std::ios::binary | std::ios::app) << "more";
  }
  Produced p = produce(std::move(pack), false);
  ASSERT_TRUE(p.drained.error);
  EXPECT_EQ(*p.drained.error, "SourceChangedDuringPack: f");
  // Whole buffers of the planned bytes went out before the error; nothing past the entry.
  EXPECT_GE(p.drained.bytes.size(), 2 * kPackStreamBufferSize);
  EXPECT_LE(p.drained.bytes.size(), 100 + 512 + size);
  EXPECT_EQ(p.drained.bytes.substr(100 + 512, 1'000), read_file(file).substr(0, 1'000));
  ASSERT_TRUE(p.completion && !*p.completion);
  EXPECT_EQ(p.completion->error().to_string(), "SourceChangedDuringPack: f");
}

TEST_F(PackStreamTest, SourceThatShrankFailsAnEncryptedPack) {
  const fs::path file = dir_.write("b/f", random_text(200'000));
  PreparedPack pack = plan_of(dir_ / "b");
  fs::resize_file(file, 100'000);
  Produced p = produce(std::move(pack), true);
  EXPECT_TRUE(p.drained.error);
  ASSERT_TRUE(p.completion);
  EXPECT_FALSE(*p.completion);
  EXPECT_EQ(open_handles_of(file), 0);
}

TEST_F(PackStreamTest, LengthDisagreeingWithTheHeaderIsCorrupt) {
  dir_.write("b/f", "abc");
  PreparedPack pack = plan_of(dir_ / "b");
  pack.plan.tar_len += 512;  // the header now promises a block the tar never has
  Produced p = produce(std::move(pack), false);
  ASSERT_TRUE(p.drained.error);
  EXPECT_EQ(*p.drained.error,
            "VnPackCorrupt: prepared pack length mismatch: wrote 2148, expected 2660 "
            "(plan.tar_len=2560)");
}

TEST_F(PackStreamTest, ProducerThatEndsWithoutReportingLeavesTheCompletionEmpty) {
  PackStream::Producer producer =
      [](ChannelWriter&) -> std::expected<FinalPackWriter::Totals, Error> {
    throw std::runtime_error("producer gave up");
  };
  PackStream stream = PackStream::encode_with(runtime_, 10, producer);
  Drained d = vantorel::testing::wait_for(runtime_, drain(stream));
  EXPECT_TRUE(d.bytes.empty());
  EXPECT_FALSE(d.error);
  EXPECT_FALSE(vantorel::testing::wait_for(runtime_, stream.completion->wait()));
}

}  // namespace
}  // namespace vantorel::kit::file::pack
