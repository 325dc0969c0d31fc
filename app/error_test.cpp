#include "app/error.h"

#include <gtest/gtest.h>

#include "components/foundation/errors/error.h"
#include "components/platform/windows.h"

namespace vantorel::app {
namespace {

using foundation::errors::ErrorAction;

TEST(AppError, VariantsKeepTheirOrderNamesAndShapes) {
  const std::vector<std::string_view> names = {"App",
                                               "Beep",
                                               "Bonjour",
                                               "Clipboard",
                                               "ClipboardError",
                                               "Cloud",
                                               "CloudStorage",
                                               "CloudSync",
                                               "DatabaseSyncReport",
                                               "DivoDav",
                                               "Path",
                                               "UrlParse",
                                               "FromStr",
                                               "Join",
                                               "RwLock",
                                               "Mutex",
                                               "Json",
                                               "Shortcuts",
                                               "GlobalShortcut",
                                               "Framework",
                                               "Io",
                                               "DataRoot",
                                               "NoIpService",
                                               "NoInstance",
                                               "Thumbnail",
                                               "WindowNotFound",
                                               "QuickInput",
                                               "QuickInputCode",
                                               "KeyboardInput",
                                               "Workspace",
                                               "MonitorNotFound",
                                               "Notify",
                                               "FloatWindow",
                                               "Panel",
                                               "Startup",
                                               "Pause",
                                               "Plugin",
                                               "Mcp",
                                               "Prefs",
                                               "Provider",
                                               "Unknown"};
  ASSERT_EQ(names.size(), kErrorKindCount);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(error_kind_info(static_cast<ErrorKind>(i)).name, names[i]);
  }
  std::size_t text = 0, empty = 0;
  for (std::size_t i = 0; i < kErrorKindCount; ++i) {
    const auto shape = error_kind_info(static_cast<ErrorKind>(i)).shape;
    text += shape == ErrorShape::Text;
    empty += shape == ErrorShape::Empty;
  }
  EXPECT_EQ(text, 11u);  // UrlParse, FromStr, Join, RwLock, Mutex, DataRoot, Workspace, Plugin,
                         // Prefs, Provider, Unknown
  EXPECT_EQ(empty, 4u);  // NoIpService, NoInstance, WindowNotFound, MonitorNotFound
}

struct Shown {
  Error error;
  std::string display;
  std::string debug;
};

TEST(AppError, DisplayAndDebugTexts) {
  const std::vector<Shown> cases = {
      {Error::empty<ErrorKind::NoInstance>(), "NoInstance", "NoInstance"},
      {Error::empty<ErrorKind::WindowNotFound>(), "WindowNotFound", "WindowNotFound"},
      {Error(QuickInputError{QuickInputError::Kind::MonitorNotFound}),
       "QuickInput: MonitorNotFound", "QuickInput(MonitorNotFound)"},
      {Error(QuickInputCodeError{}), "QuickInputCode: InvalidClipContent",
       "QuickInputCode(InvalidClip)"},
      {Error(catalogue::Error::file_not_found()), "App: File not found", "App(FileNotFound)"},
      {Error(catalogue::Error::app_not_found("x")), "App: App not found: x",
       "App(AppNotFound(\"x\"))"},
      {Error::with_text<ErrorKind::Mutex>("poisoned"), "Mutex: poisoned", "Mutex(\"poisoned\")"},
      {Error::database_sync_report({"patterns", "Download", "c1", ErrorAction::Retry}),
       "DatabaseSyncReport: database=patterns stage=Download code=c1 action=Retry",
       "DatabaseSyncReport { database: \"patterns\", stage: Download, code: \"c1\", action: Retry "
       "}"},
      {Error(platform::WindowError{platform::WindowError::Kind::NotFound, "main"}),
       "Framework: NotFound: main", "Framework(NotFound(\"main\"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.display);
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

TEST(AppError, WrapsTheKitErrorWhole) {
  const auto kit = foundation::errors::Error::invalid_argument("bad id");
  const Error error(kit);
  EXPECT_EQ(error.kind(), ErrorKind::DivoDav);
  EXPECT_EQ(error.to_string(), "DivoDav: " + kit.to_string());
  EXPECT_EQ(error.debug_string(), "DivoDav(" + kit.debug_string() + ")");
  ASSERT_NE(error.source(), nullptr);
  EXPECT_EQ(error.source()->text, kit.to_string());
}

TEST(AppError, OnlyWrappingVariantsReportACause) {
  EXPECT_NE(Error(std::make_error_code(std::errc::permission_denied)).source(), nullptr);
  EXPECT_EQ(Error::with_text<ErrorKind::Unknown>("x").source(), nullptr);
  EXPECT_EQ(Error::empty<ErrorKind::MonitorNotFound>().source(), nullptr);
}

TEST(AppError, ReachesTheFrontEndAsAPlainJsonString) {
  const auto ipc = Error::with_text<ErrorKind::Mutex>("poisoned").to_ipc_error();
  ASSERT_TRUE(ipc.is_string());
  EXPECT_EQ(ipc, "Mutex: poisoned");
}

TEST(CatalogueError, Texts) {
  EXPECT_EQ(catalogue::Error::rw_lock("poisoned lock").to_string(), "RwLock: poisoned lock");
  EXPECT_EQ(catalogue::Error::not_supported().to_string(), "Not supported");
  const auto io = catalogue::Error::wrap<catalogue::Error::Kind::Io>(
      std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(io.to_string(), "Io: No such file or directory");
  ASSERT_NE(io.source(), nullptr);
  const auto parse_error = nlohmann::json::parse_error::create(101, 1, "unexpected end", nullptr);
  const auto json = catalogue::Error::wrap<catalogue::Error::Kind::Json>(parse_error);
  EXPECT_EQ(json.to_string(), std::string("nlohmann::json: ") + parse_error.what());
}

}  // namespace
}  // namespace vantorel::app
