#include "components/base/codec/tar.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"

namespace vantorel::base::tar {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

Reader::Pull pull_from(const std::string& bytes) {
  auto pos = std::make_shared<std::size_t>(0);
  return [&bytes, pos](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
    const std::size_t n = std::min(out.size(), bytes.size() - *pos);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*pos), n, out.begin());
    *pos += n;
    return n;
  };
}

// Every entry of a stream as (type name, path, mode, data).
struct Read {
  std::string type;
  std::string path;
  std::optional<std::uint32_t> mode;
  std::string data;
  friend bool operator==(const Read&, const Read&) = default;
};

std::expected<std::vector<Read>, ReadError> read_all(const std::string& bytes) {
  Reader reader(pull_from(bytes));
  std::vector<Read> out;
  for (;;) {
    auto entry = reader.next();
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return out;
    Read r{type_name((*entry)->type), (*entry)->path, (*entry)->mode, {}};
    std::uint8_t buf[100];
    for (;;) {
      auto n = reader.read_data(buf);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) break;
      r.data.append(reinterpret_cast<const char*>(buf), *n);
    }
    out.push_back(std::move(r));
  }
}

std::string entry(std::string_view path, char type, const std::string& data, std::uint32_t mode) {
  const Bytes header = gnu_header_blocks(path, type, data.size(), mode);
  std::string out(header.begin(), header.end());
  out += data;
  out.append(padding_for(data.size()), '\0');
  return out;
}

const std::string kLongPath = std::string(120, 'd') + "/" + std::string(90, 'f') + ".txt";

TEST(Tar, GnuTarListsAndExtractsWhatWeWriteAndWeReadItBack) {
  testing::TempDir dir;
  std::string stream = entry("data", kDirectory, "", 0755) +
                       entry("data/a.txt", kRegular, "hello", 0644) +
                       entry(kLongPath, kRegular, std::string(1000, 'x'), 0644);
  stream.append(kEndMarkerSize, '\0');
  const fs::path archive = dir.write("a.tar", stream);
  auto listed = testing::run_process({"tar", "-tvf", archive.string()});
  ASSERT_TRUE(listed && listed->exit_code == 0) << (listed ? listed->out : "");
  EXPECT_NE(listed->out.find("drwxr-xr-x 0/0"), std::string::npos) << listed->out;
  EXPECT_NE(listed->out.find(kLongPath), std::string::npos) << listed->out;
  fs::create_directories(dir / "x");
  auto extracted =
      testing::run_process({"tar", "-xf", archive.string(), "-C", (dir / "x").string()});
  ASSERT_TRUE(extracted && extracted->exit_code == 0);
  EXPECT_EQ(read_file(dir / "x" / "data" / "a.txt"), "hello");
  EXPECT_EQ(read_file(dir / "x" / kLongPath), std::string(1000, 'x'));

  auto read = read_all(stream);
  ASSERT_TRUE(read) << read.error().text;
  const std::vector<Read> expected = {{"Directory", "data", 0755, ""},
                                      {"Regular", "data/a.txt", 0644, "hello"},
                                      {"Regular", kLongPath, 0644, std::string(1000, 'x')}};
  EXPECT_EQ(*read, expected);
}

TEST(Tar, ReadsLongNamesOfGnuAndPosixArchives) {
  testing::TempDir dir;
  dir.write("src/" + kLongPath, "long");
  for (const char* format : {"gnu", "posix", "ustar"}) {
    const fs::path archive = dir / (std::string(format) + ".tar");
    auto made = testing::run_process({"tar", "--format", format, "-cf", archive.string(), "-C",
                                      (dir / "src").string(), kLongPath});
    ASSERT_TRUE(made && made->exit_code == 0) << format << (made ? made->out : "");
    auto read = read_all(read_file(archive));
    ASSERT_TRUE(read) << format << ": " << read.error().text;
    ASSERT_EQ(read->size(), 1u) << format;
    EXPECT_EQ(read->back().path, kLongPath) << format;
    EXPECT_EQ(read->back().data, "long") << format;
  }
}

TEST(Tar, DamagedStreamsAreMalformedNotCrashes) {
  std::string good = entry("a", kRegular, std::string(700, 'a'), 0644);
  good.append(kEndMarkerSize, '\0');
  std::string bad_sum = good;
  bad_sum[0] = 'b';
  auto r = read_all(bad_sum);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().from_source);
  EXPECT_EQ(r.error().text, "archive header checksum mismatch");
  for (std::size_t cut : {100, 511, 600, 1023}) {
    auto cut_read = read_all(good.substr(0, cut));
    ASSERT_FALSE(cut_read) << cut;
    EXPECT_FALSE(cut_read.error().from_source);
  }
  // The end of the stream between entries reads as the end of the archive.
  EXPECT_TRUE(read_all(good.substr(0, 1536)));
}

TEST(Tar, NormalRelativePaths) {
  for (const char* ok : {"a", "a/b", "a.b/c..d", ".hidden"})
    EXPECT_TRUE(is_normal_relative_path(ok)) << ok;
  for (const char* bad : {"", "/a", "a/../b", "..", "./a", "a//b", "a/", "a/."}) {
    EXPECT_FALSE(is_normal_relative_path(bad)) << bad;
  }
}

}  // namespace
}  // namespace vantorel::base::tar
