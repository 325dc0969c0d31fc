#include "components/platform/headless/sound.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vantorel::platform::headless {
namespace {

void put32(base::Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(base::Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A mono 16-bit 48 kHz WAVE file of `samples` silent samples.
base::Bytes wave(std::uint32_t samples) {
  base::Bytes b;
  const std::uint32_t data_size = samples * 2;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + data_size);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, 1);
  put32(b, 48000);
  put32(b, 96000);
  put16(b, 2);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, data_size);
  b.resize(b.size() + data_size, 0);
  return b;
}

TEST(HeadlessSounds, LoadsWaveDataWithItsDuration) {
  Sounds sounds;
  auto sound = sounds.load_data(wave(4800));
  ASSERT_TRUE(sound);
  EXPECT_DOUBLE_EQ(sound->duration_seconds(), 0.1);
  EXPECT_TRUE(sound->play());
  ASSERT_EQ(sounds.played().size(), 1u);
  EXPECT_EQ(sounds.played()[0].source, "data:9644");
}

TEST(HeadlessSounds, RefusesBytesThatAreNotASound) {
  Sounds sounds;
  const std::string text = "plain text";
  EXPECT_EQ(sounds.load_data(base::as_bytes(text)), nullptr);
  EXPECT_EQ(sounds.load_data({}), nullptr);
}

TEST(HeadlessSounds, LoadsFilesAndRefusesMissingOnes) {
  Sounds sounds;
  const auto path = std::filesystem::temp_directory_path() /
                    ("vantorel-sound-" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".wav");
  {
    auto bytes = wave(480);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  auto sound = sounds.load_file(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(sound);
  EXPECT_DOUBLE_EQ(sound->duration_seconds(), 0.01);
  EXPECT_EQ(sounds.load_file(path), nullptr);
}

TEST(HeadlessSounds, BeepsAreRecordedAndPlaysCanBeRefused) {
  Sounds sounds;
  sounds.beep();
  auto sound = sounds.load_data(wave(10));
  sounds.refuse_plays(true);
  EXPECT_FALSE(sound->play());
  ASSERT_EQ(sounds.played().size(), 1u);
  EXPECT_EQ(sounds.played()[0].source, "beep");
}

}  // namespace
}  // namespace vantorel::platform::headless
