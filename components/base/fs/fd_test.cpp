#include "components/base/fs/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tests/support/temp_dir.h"

namespace vantorel::base {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return out;
}

TEST(UniqueFd, ClosesWhenDestroyedAndMovesOwnership) {
  int raw = -1;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    raw = fd.get();
    UniqueFd moved(std::move(fd));
    EXPECT_FALSE(fd.valid());
    EXPECT_EQ(moved.get(), raw);
    UniqueFd assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(UniqueFd, ReleaseHandsOverAndCloseReportsOnce) {
  UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = fd.release();
  EXPECT_FALSE(fd.valid());
  EXPECT_TRUE(fd.close());  // nothing left to close
  EXPECT_TRUE(is_open(raw));
  UniqueFd again(raw);
  EXPECT_TRUE(again.close());
  EXPECT_FALSE(again.valid());
  EXPECT_FALSE(is_open(raw));
}

TEST(FdLoops, WritesAndReadsWholeFiles) {
  testing::TempDir dir;
  const auto path = dir / "data";
  // Larger than one read chunk, and not a multiple of it.
  const Bytes data = pattern(200'003);
  {
    UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(out.valid());
    ASSERT_TRUE(write_all(out.get(), data));
    EXPECT_TRUE(sync_fully(out.get()));
    EXPECT_TRUE(out.close());
  }
  sync_directory(dir.path());
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(in.valid());
  Bytes back = {0xAA};  // reading appends
  ASSERT_TRUE(read_to_end(in.get(), back));
  ASSERT_EQ(back.size(), data.size() + 1);
  EXPECT_EQ(back[0], 0xAA);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + 1));
  std::string text;
  ASSERT_TRUE(read_to_end(in.get(), text));  // already at the end
  EXPECT_TRUE(text.empty());
}

TEST(FdLoops, ReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd reader(fds[0]);
  UniqueFd writer(fds[1]);
  // More than a pipe holds at once, so both loops have to go round.
  const Bytes data = pattern(300'000);
  std::thread feeder([&] {
    EXPECT_TRUE(write_all(writer.get(), data));
    writer.close();
  });
  std::string got;
  const bool read = read_to_end(reader.get(), got);
  feeder.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(got, as_chars(data));
}

TEST(FdLoops, ReportTheFailingCallThroughErrno) {
  UniqueFd read_only(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  errno = 0;
  EXPECT_FALSE(write_all(read_only.get(), as_bytes("x")));
  EXPECT_EQ(errno, EBADF);
  UniqueFd write_only(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  Bytes out;
  errno = 0;
  EXPECT_FALSE(read_to_end(write_only.get(), out));
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(write_all(write_only.get(), {}));
}

}  // namespace
}  // namespace vantorel::base
