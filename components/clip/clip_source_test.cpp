#include "components/clip/clip_source.h"

#include <gtest/gtest.h>

#include "components/base/crypto/hash_blake3.h"

namespace vantorel::clip {
namespace {

std::string b3(std::string_view s) { return base::blake3_hex(base::as_bytes(s)); }

TEST(ClipApps, IdentifiersHashTheirKeyText) {
  EXPECT_EQ(ClipMacOSApp::create("Safari", "com.apple.Safari").identifier,
            b3("macos:Safari-com.apple.Safari"));
  EXPECT_EQ(ClipLinuxApp::create("Files", "org.gnome.Nautilus").identifier,
            b3("linux:Files-org.gnome.Nautilus"));
  EXPECT_EQ(ClipAndroidApp::create("Chrome", "com.android.chrome").identifier,
            b3("android:Chrome-com.android.chrome"));
  EXPECT_EQ(ClipIOSApp::create("Notes", "com.apple.mobilenotes").identifier,
            b3("ios:Notes-com.apple.mobilenotes"));
  EXPECT_EQ(ClipMacOSApp::create("", "").identifier, b3("macos:-"));
}

TEST(ClipApps, FieldsEnterUnchanged) {
  const auto a = ClipMacOSApp::create("Safari", "com.apple.Safari");
  EXPECT_NE(a.identifier, ClipMacOSApp::create("safari", "com.apple.Safari").identifier);
  EXPECT_NE(a.identifier, ClipMacOSApp::create(" Safari", "com.apple.Safari").identifier);
  EXPECT_NE(a.identifier, ClipMacOSApp::create("Safari", "com.apple.Safari ").identifier);
  EXPECT_EQ(ClipMacOSApp::create("a-b", "c").identifier,
            ClipMacOSApp::create("a", "b-c").identifier);
  EXPECT_EQ(a.identifier.size(), 64u);
  EXPECT_EQ(a.identifier.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ClipApps, WindowsPrefersTheFileDescription) {
  const auto absent = ClipWindowsApp::create("Word", "Microsoft", std::nullopt);
  const auto same = ClipWindowsApp::create("Word", "Microsoft", "Word");
  EXPECT_EQ(absent.identifier, same.identifier);
  EXPECT_EQ(ClipWindowsApp::create("Word", "Microsoft", "").identifier, b3("windows:-Microsoft"));
  EXPECT_EQ(ClipWindowsApp::create("Word", "Microsoft", "Editor").identifier,
            b3("windows:Editor-Microsoft"));
}

TEST(ClipApps, SetIconReplacesOrClearsForEverySystem) {
  std::vector<ClipApp> apps = {
      ClipApp{ClipMacOSApp::create("a", "b"), std::nullopt},
      ClipApp{ClipWindowsApp::create("a", "b", std::nullopt), std::nullopt},
      ClipApp{ClipLinuxApp::create("a", "b"), std::nullopt},
      ClipApp{ClipAndroidApp::create("a", "b"), std::nullopt},
      ClipApp{ClipIOSApp::create("a", "b"), std::nullopt},
  };
  for (auto& app : apps) {
    app.set_icon(ClipDataStorage::from_bytes(ClipBytes::from_text("one")));
    app.set_icon(ClipDataStorage::from_bytes(ClipBytes::from_text("two")));
    ASSERT_TRUE(app.icon);
    EXPECT_EQ(app.icon->in_memory()->chars(), "two");
    ClipApp copy = app;
    copy.set_icon(std::nullopt);
    EXPECT_FALSE(copy.icon);
    EXPECT_TRUE(app.icon);
  }
}

TEST(ClipSenders, IdentifiersNormaliseCaseAndBlanks) {
  EXPECT_EQ(ClipSmsSender{" +1 555 0100\t"}.identifier(),
            ClipSmsSender{"+1 555 0100"}.identifier());
  EXPECT_EQ(ClipSmsSender{"+1 555 0100"}.identifier(), b3("sms:+1 555 0100"));
  EXPECT_EQ(ClipEmailSender{"\xC3\x85SA@EXAMPLE.COM\xE2\x80\x83"}.identifier(),
            b3("email:\xC3\xA5sa@example.com"));
  EXPECT_NE(ClipSmsSender{"x"}.identifier(), ClipEmailSender{"x"}.identifier());
  // A capital sigma at the end of a word becomes a final sigma.
  EXPECT_EQ(ClipEmailSender{"\xCE\xA3\xCE\x91\xCE\xA3"}.identifier(),
            b3("email:\xCF\x83\xCE\xB1\xCF\x82"));
  EXPECT_EQ(ClipSender{ClipEmailSender{"a@b"}}.identifier(), b3("email:a@b"));
}

TEST(ClipDevices, DisplayName) {
  ClipDevice d{"0123456789", "  My Mac book ", "m", "macos", "laptop", std::nullopt};
  EXPECT_EQ(d.display_name(), "My-Mac-book@012345");
  d.id = "abc";
  EXPECT_EQ(d.display_name(), "My-Mac-book@abc");
  d.id = "";
  EXPECT_EQ(d.display_name(), "My-Mac-book@");
  d.name =
      "a\tb\xC2\xA0"
      "c";
  d.id = "0123456";
  EXPECT_EQ(d.display_name(),
            "a\tb\xC2\xA0"
            "c@012345");
  d.name = "   ";
  EXPECT_EQ(d.display_name(), "@012345");
  d.name = "x";
  d.id = "abcd\xC3\xA9\xC3\xA9";  // the sixth byte is inside "é"
  EXPECT_EQ(d.display_name(), "x@abcd\xC3\xA9");
}

TEST(ClipDevices, DebugNamesEveryField) {
  ClipDevice d{"i", "n", "m", "o", "t", std::vector<std::string>{"10.0.0.1"}};
  EXPECT_EQ(d.debug(),
            "ClipDevice { id: \"i\", name: \"n\", model: \"m\", os: \"o\", type: \"t\", ips: "
            "Some([\"10.0.0.1\"]) }");
}

TEST(ClipSources, CopiesAreDeep) {
  ClipSource s;
  s.app = ClipApp{ClipMacOSApp::create("a", "b"),
                  ClipDataStorage::from_bytes(ClipBytes::from_text("icon"))};
  s.device = ClipDevice{"id", "n", "m", "o", "t", std::vector<std::string>{"1"}};
  ClipSource copy = s;
  copy.app->set_icon(ClipDataStorage::from_bytes(ClipBytes::from_text("other")));
  copy.device->ips->push_back("2");
  EXPECT_EQ(s.app->icon->in_memory()->chars(), "icon");
  EXPECT_EQ(s.device->ips->size(), 1u);
}

}  // namespace
}  // namespace vantorel::clip
