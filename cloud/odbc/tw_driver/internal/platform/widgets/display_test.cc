/*
 * Exercises the answers given without a display: a log sink collects what the message box and the
 * debugger output write, and both choosers must come back cancelled.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

class CapturingSink : public twlog::LogSink {
 public:
  void Send(const twlog::LogEntry& entry) override {
    lines.push_back(std::string(twlog::LogSeverityName(entry.log_severity())) +
                    " " + std::string(entry.text_message()));
  }
  std::vector<std::string> lines;
};

TEST(HeadlessDialogsTest, BoxesAreLoggedAndDialogsCancelled) {
  // An installed display would take these calls itself and leave the log empty.
  ASSERT_FALSE(HasDisplay());
  CapturingSink sink;
  const int saved_level = twlog::MinLogLevel();
  // The debugger line is logged at INFO, so the threshold has to let it through; the saved level
  // is put back for later tests.
  twlog::SetMinLogLevel(0);
  twlog::AddLogSink(&sink);
  EXPECT_EQ(MessageBox(nullptr, "Invalid port", "DSN Configuration Error",
                       MB_OK | MB_ICONWARNING),
            IDOK);
  OutputDebugString("Failed to load icon at: /x/assets/tw.ico\n");
  EXPECT_EQ(Dialogs().GetOpenFileName(OpenFileRequest{}), std::nullopt);
  EXPECT_EQ(Dialogs().BrowseForFolder(FolderRequest{}), std::nullopt);
  // The sink is a local, so it must be detached before the test returns.
  twlog::RemoveLogSink(&sink);
  twlog::SetMinLogLevel(saved_level);
  EXPECT_THAT(sink.lines,
              ::testing::ElementsAre(
                  "WARNING DSN Configuration Error: Invalid port",
                  "INFO Failed to load icon at: /x/assets/tw.ico"));
}

}  // namespace
}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
