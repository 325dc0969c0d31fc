#include "components/platform/headless/workspace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "components/platform/headless/png.h"

namespace vantorel::platform::headless {
namespace {

InstalledApplication safari() {
  return {"/Applications/Safari.app",
          "com.apple.Safari",
          "Safari",
          "/Applications/Safari.app/Contents/MacOS/Safari",
          {"http", "https"},
          {"public.html"},
          {"html", "htm"},
          0x1E90FFFF};
}

InstalledApplication editor() {
  return {"/Applications/Editor.app",           "com.example.Editor", "Editor",  std::nullopt, {},
          {"public.plain-text", "public.html"}, {"txt", "html"},      0x228B22FF};
}

class HeadlessWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.install(safari());
    ws_.install(editor());
  }
  Workspace ws_;
};

TEST_F(HeadlessWorkspaceTest, OpenAndRevealAreRecordedAndRefusable) {
  EXPECT_TRUE(ws_.open_url("https://example.com"));
  EXPECT_FALSE(ws_.open_url("not a url"));
  EXPECT_FALSE(ws_.open_file("/no/such/file"));
  EXPECT_TRUE(ws_.reveal_file("/", "/"));
  ws_.refuse_opens(true);
  EXPECT_FALSE(ws_.open_url("https://example.com"));
  auto requests = ws_.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].action, "open_url");
  EXPECT_EQ(requests[0].subjects, std::vector<std::string>{"https://example.com"});
  EXPECT_TRUE(requests[0].accepted);
  EXPECT_FALSE(requests[4].accepted);
}

TEST_F(HeadlessWorkspaceTest, ActivationMakesAnApplicationFrontMostAndIsObserved) {
  std::vector<std::int32_t> activated;
  auto subscription =
      ws_.observe_activations([&](const RunningApplication& app) { activated.push_back(app.pid); });
  EXPECT_EQ(ws_.frontmost_application(), std::nullopt);
  auto pid = ws_.launch("/Applications/Safari.app");
  ASSERT_TRUE(pid);
  EXPECT_EQ(ws_.launch("/Applications/Safari.app"), pid);  // already running
  EXPECT_TRUE(ws_.activate_application(*pid));
  EXPECT_FALSE(ws_.activate_application(4242));
  auto front = ws_.frontmost_application();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->bundle_id, "com.apple.Safari");
  EXPECT_EQ(front->localized_name, "Safari");
  EXPECT_TRUE(front->active);
  EXPECT_EQ(activated, std::vector<std::int32_t>{*pid});
  EXPECT_EQ(ws_.running_applications_with_bundle_id("com.apple.Safari").size(), 1u);
  ws_.quit(*pid);
  EXPECT_EQ(ws_.frontmost_application(), std::nullopt);
}

TEST_F(HeadlessWorkspaceTest, OwnActivationIsObservedAndLostToAnotherApplication) {
  std::vector<bool> heard;
  auto subscription = ws_.observe_own_activation([&](bool active) { heard.push_back(active); });
  ws_.set_own_active(true);
  EXPECT_TRUE(ws_.current_application().active);
  EXPECT_EQ(ws_.current_application().pid, static_cast<std::int32_t>(::getpid()));
  ASSERT_TRUE(ws_.activate_application(*ws_.launch("/Applications/Editor.app")));
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(HeadlessWorkspaceTest, HandlerQueriesFollowSchemesTypesAndExtensions) {
  ws_.set_default_for_scheme("HTTPS", "/Applications/Safari.app");
  ws_.set_default_for_content_type("public.html", "/Applications/Editor.app");
  ws_.set_default_for_extension("txt", "/Applications/Editor.app");
  EXPECT_EQ(*ws_.application_urls_for_url("https://example.com"),
            std::vector<std::filesystem::path>{"/Applications/Safari.app"});
  EXPECT_EQ(
      *ws_.application_urls_for_url("file:///tmp/page.HTML"),
      (std::vector<std::filesystem::path>{"/Applications/Safari.app", "/Applications/Editor.app"}));
  EXPECT_EQ(ws_.default_application_for_url("https://x"),
            std::filesystem::path("/Applications/Safari.app"));
  EXPECT_EQ(ws_.default_application_for_url("file:///a/b.txt"),
            std::filesystem::path("/Applications/Editor.app"));
  EXPECT_EQ(*ws_.role_handlers_for_content_type("public.html"),
            (std::vector<std::string>{"com.apple.Safari", "com.example.Editor"}));
  EXPECT_EQ(*ws_.handlers_for_url_scheme("http"), std::vector<std::string>{"com.apple.Safari"});
  EXPECT_EQ(ws_.default_handler_for_url_scheme("https"), "com.apple.Safari");
  EXPECT_TRUE(ws_.handlers_for_url_scheme("mailto")->empty());
  EXPECT_EQ(ws_.default_application_for_content_type("public.html"),
            std::filesystem::path("/Applications/Editor.app"));
}

TEST_F(HeadlessWorkspaceTest, AcceptanceAndItsScriptedFailure) {
  EXPECT_EQ(ws_.can_url_accept_url("file:///a/b.txt", "/Applications/Editor.app"), true);
  EXPECT_EQ(ws_.can_url_accept_url("file:///a/b.txt", "/Applications/Safari.app"), false);
  EXPECT_EQ(ws_.can_url_accept_url("file:///a/b.txt", "/Applications/Gone.app"), false);
  ws_.fail_accept_queries(-10814);
  auto failed = ws_.can_url_accept_url("file:///a/b.txt", "/Applications/Editor.app");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), -10814);
}

TEST_F(HeadlessWorkspaceTest, OpenWithReportsEachScriptedOutcome) {
  std::vector<OpenWithResult> results;
  auto collect = [&](OpenWithResult r) { results.push_back(r); };
  ws_.open_urls_with_application({"file:///a.txt"}, "/Applications/Editor.app", collect);
  ws_.set_open_with_outcome(Workspace::OpenWithOutcome::Fail, "The file is locked.");
  ws_.open_urls_with_application({"file:///a.txt"}, "/Applications/Editor.app", collect);
  ws_.set_open_with_outcome(Workspace::OpenWithOutcome::NoApplication);
  ws_.open_urls_with_application({"file:///a.txt"}, "/Applications/Editor.app", collect);
  ws_.set_open_with_outcome(Workspace::OpenWithOutcome::Drop);
  ws_.open_urls_with_application({"file:///a.txt"}, "/Applications/Editor.app", collect);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].running_pid);
  EXPECT_EQ(results[1].error_description, "The file is locked.");
  EXPECT_FALSE(results[2].running_pid || results[2].error_description);
}

TEST_F(HeadlessWorkspaceTest, BundlesNamesAndIcons) {
  auto bundle = ws_.bundle_at("/Applications/Safari.app/");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->identifier, "com.apple.Safari");
  EXPECT_EQ(ws_.bundle_at("/Applications/Other.app"), std::nullopt);
  EXPECT_EQ(ws_.display_name_at_path("/Applications/Editor.app"), "Editor");
  EXPECT_EQ(ws_.display_name_at_path("/tmp/notes.txt"), "notes.txt");
  EXPECT_EQ(ws_.url_for_application_with_bundle_id("com.example.Editor"),
            std::filesystem::path("/Applications/Editor.app"));
  auto icon = ws_.icon_png_for_file("/Applications/Safari.app", 32);
  ASSERT_TRUE(icon);
  EXPECT_EQ(png_dimensions(*icon), (PhysicalSize{32, 32}));
  EXPECT_EQ(ws_.icon_png_for_file("/Applications/Safari.app", 0), std::nullopt);
}

}  // namespace
}  // namespace vantorel::platform::headless
