#include "components/pasteboard/clipboard_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vantorel::pasteboard {
namespace {

namespace sys = clipboard_sys;
namespace bridge = clipboard::platform;

TEST(ClipboardErrorsTest, BridgeErrorJoinsTheTextsOfEveryLayerAndWalksItsCauses) {
  const auto error =
      bridge::Error::clipboard_sys(sys::Error::mac_os(sys::macos::Error::write_failed()));
  EXPECT_EQ(error.to_string(), "ClipboardSys: MacOS clipboard: Write failed");
  EXPECT_EQ(error.debug_string(), "ClipboardSys(MacOs(WriteFailed))");

  const auto* raw = std::get<const sys::Error*>(error.source());
  EXPECT_EQ(raw->kind(), sys::Error::Kind::kMacOs);
  const auto* mac = std::get<const sys::macos::Error*>(raw->source());
  EXPECT_EQ(mac->kind(), sys::macos::Error::Kind::kWriteFailed);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(mac->source()));
}

TEST(ClipboardErrorsTest, RawLayerTextsAndDebugForms) {
  struct Case {
    sys::Error error;
    const char* text;
    const char* debug;
  };
  const Case cases[] = {
      {sys::Error::too_large(100), "Raw read stopped: more than 100 bytes",
       "TooLarge { limit: 100 }"},
      {sys::Error::no_data_for_type("public.tiff"), "No data for type: public.tiff",
       "NoDataForType(\"public.tiff\")"},
      {sys::Error::raw_needs_data("public.file-url"),
       "Raw write needs data, not a file, for type: public.file-url",
       "RawNeedsData(\"public.file-url\")"},
      {sys::Error::raw_unsupported("x"), "Raw clipboard cannot handle: x", "RawUnsupported(\"x\")"},
      {sys::Error::unknown("y"), "Unknown: y", "Unknown(\"y\")"},
      {sys::Error::unsupported_platform(), "Platform not supported", "UnsupportedPlatform"},
      {sys::Error::from_utf8({3, 1}), "From utf8: invalid utf-8 sequence of 1 bytes from index 3",
       "FromUtf8(Utf8Error { valid_up_to: 3, error_len: Some(1) })"},
      {sys::Error::mac_os(sys::macos::Error::no_data_available()),
       "MacOS clipboard: No data available", "MacOs(NoDataAvailable)"},
      {sys::Error::mac_os(sys::macos::Error::invalid_file_url()),
       "MacOS clipboard: Invalid file url", "MacOs(InvalidFileUrl)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

TEST(ClipboardErrorsTest, IoErrorsCarryTheOperatingSystemError) {
  const auto io = clip::IoError::from_errno(ENOENT);
  const auto mac = sys::macos::Error::io(io);
  EXPECT_EQ(mac.to_string(), "IO error: " + io.to_string());
  EXPECT_EQ(std::get<const clip::IoError*>(mac.source())->os_code(), ENOENT);
  const auto raw = sys::Error::io(io);
  EXPECT_EQ(raw.to_string(), "Io: " + io.to_string());
  const auto utf8 = sys::macos::Error::utf8({0, std::nullopt});
  EXPECT_EQ(utf8.to_string(), "UTF-8 error: incomplete utf-8 byte sequence from index 0");
}

TEST(ClipboardErrorsTest, BridgeVariantsWithoutCause) {
  EXPECT_EQ(bridge::Error::data_is_none().to_string(), "DataIsNone");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(bridge::Error::data_is_none().source()));
  EXPECT_EQ(bridge::Error::content_not_available().to_string(), "ContentNotAvailable");
  EXPECT_EQ(bridge::Error::clipboard_not_supported().to_string(), "ClipboardNotSupported");
  EXPECT_EQ(bridge::Error::clipboard_occupied().to_string(), "ClipboardOccupied");
  EXPECT_EQ(bridge::Error::unknown("z").debug_string(), "Unknown(\"z\")");
  const auto path = bridge::Error::path(clip::PathError::strip_prefix("prefix not found"));
  EXPECT_EQ(path.to_string(), "Path: StripPrefix: prefix not found");
  EXPECT_NE(std::get<const clip::PathError*>(path.source()), nullptr);
}

}  // namespace
}  // namespace vantorel::pasteboard
