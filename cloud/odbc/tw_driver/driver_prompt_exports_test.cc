// SQL_DRIVER_PROMPT through the exported frames with the driver's workers,
// a fake service client and a headless display: the window loaded from the
// data source's section, OK connecting with what it holds, Cancel and
// Escape giving SQL_NO_DATA without a connect, and the refusals.
#include <sql.h>
#include <sqlext.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/client/scoped_environment.h"
#include "testing/driver/fake_tw_client.h"
#include "testing/driver/scoped_temp_dir.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Ids = DriverForm;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace w = widgets;

class DriverPromptTest : public ::testing::Test {
 protected:
  DriverPromptTest()
      : dir_("driver-prompt"),
        odbcini_("ODBCINI", dir_.path() + "/odbc.ini"),
        odbcsysini_("ODBCSYSINI", dir_.path()),
        home_("HOME", dir_.path()) {
    std::ofstream(dir_.path() + "/odbc.ini")
        << "[Lager]\nCatalog=from-section\nOAuthMechanism=0\n"
           "KeyFilePath=/keys/section.json\n";
  }
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    Frames::SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_),
        SQL_SUCCESS);
    connection()->SetClientFactory(
        [this](const ci::AuthenticationSettings& settings)
            -> odbc_internal::StatusRecordOr<std::shared_ptr<ci::ODBCTWClient>> {
          created_with_.push_back(settings);
          auto fake = std::make_shared<testing::FakeTWClient>();
          fake->get_oauth2_token().Queue(AccessToken{"ya29.fake", {}});
          return std::shared_ptr<ci::ODBCTWClient>(fake);
        });
  }
  void TearDown() override {
    connection()->connected = false;
    Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }
  ConnectionHandle* connection() {
    return static_cast<ConnectionHandle*>(connection_);
  }
  std::vector<std::string> States() {
    std::vector<std::string> states;
    for (const auto& r : connection()->diagnostics.records) {
      states.push_back(r.sql_state + " " + r.message);
    }
    return states;
  }
  SQLRETURN Prompt(const std::string& in, SQLHWND window, std::string* out) {
    std::vector<SQLCHAR> buffer(256, 0);
    SQLSMALLINT length = 0;
    SQLRETURN rc = Frames::SQLDriverConnect(
        connection_, window,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.c_str())), SQL_NTS,
        buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length,
        SQL_DRIVER_PROMPT);
    if (out != nullptr) *out = reinterpret_cast<char*>(buffer.data());
    return rc;
  }

  testing::ScopedTempDir dir_;
  ScopedEnvironment odbcini_;
  ScopedEnvironment odbcsysini_;
  ScopedEnvironment home_;
  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
  std::vector<ci::AuthenticationSettings> created_with_;
  // Any non-null handle stands for the application's window.
  SQLHWND const parent_ = reinterpret_cast<SQLHWND>(this);
};

TEST_F(DriverPromptTest, OkConnectsWithTheWindowsValues) {
  testing::HeadlessDisplay display;
  display.Then([&] {
    EXPECT_EQ(w::GetWindowText(display.Control(Ids::kProject)), "from-section");
    EXPECT_TRUE(testing::Select(display.Control(Ids::kMechanism),
                                kApplicationDefaultCredentials));
  });
  display.Then([&] { EXPECT_TRUE(testing::Click(display.Control(Ids::kOk))); });
  const std::string in = "DSN=Lager;QueryProperties=dry_run=true";
  std::string out;
  EXPECT_EQ(Prompt(in, parent_, &out), SQL_SUCCESS);
  EXPECT_THAT(States(), IsEmpty());
  ASSERT_EQ(created_with_.size(), 1u);
  EXPECT_EQ(created_with_[0].OAuthMechanism, 3);
  EXPECT_TRUE(connection()->connected);
  EXPECT_EQ(connection()->dsn_configuration.Catalog, "from-section");
  // Only the window's keys count: the string's query properties do not.
  EXPECT_TRUE(connection()->dsn_configuration.QueryProperties.empty());
  EXPECT_EQ(out, in + ";");
}

TEST_F(DriverPromptTest, CancelAndEscapeDoNotConnect) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "escape" : "cancel");
    testing::HeadlessDisplay display;
    display.Then([&] {
      if (escape) {
        EXPECT_TRUE(testing::PressKey(display.ActiveWindow(), w::VK_ESCAPE));
      } else {
        EXPECT_TRUE(testing::Click(display.Control(Ids::kCancel)));
      }
    });
    std::string out = "untouched";
    EXPECT_EQ(Prompt("DSN=Lager", parent_, &out), SQL_NO_DATA);
    EXPECT_EQ(out, "");
    EXPECT_THAT(created_with_, IsEmpty());
    EXPECT_FALSE(connection()->connected);
  }
}

TEST_F(DriverPromptTest, RefusalsWithoutAWindow) {
  {
    // No display: a window counts as none.
    EXPECT_EQ(Prompt("DSN=Lager", parent_, nullptr), SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("IM008 Dialog failed"));
  }
  testing::HeadlessDisplay display;
  EXPECT_EQ(Prompt("DSN=Lager", nullptr, nullptr), SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("IM008 Dialog failed"));
  // A data source without a section: the reader's record, no window.
  EXPECT_EQ(Prompt("DSN=Nowhere", parent_, nullptr), SQL_ERROR);
  ASSERT_EQ(connection()->diagnostics.records.size(), 1u);
  EXPECT_EQ(connection()->diagnostics.records[0].sql_state, "HY000");
  EXPECT_EQ(display.pending_actions(), 0u);
  EXPECT_THAT(created_with_, IsEmpty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
