// The setup window's project and dataset drop-downs over a scripted service
// client: the preconditions shown as errors, the names as list items
// (spaces removed), the width of long lists and a refused listing.
#include "cloud/odbc/tw_driver/internal/setup/project_dataset_lists.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
#include "testing/client/scoped_environment.h"
#include "testing/driver/fake_tw_client.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using testing::HeadlessDisplay;
using testing::OpenList;
using Ids = DriverForm;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Builds a listing answer in which only the id is set, the field these tests expect back as the
// name.
std::vector<tw::Project> Projects(const std::vector<std::string>& ids) {
  std::vector<tw::Project> out;
  for (const auto& id : ids) {
    tw::Project p;
    p.id = id;
    out.push_back(p);
  }
  return out;
}

std::vector<tw::ListFormatDataset> Datasets(
    const std::string& project, const std::vector<std::string>& ids) {
  std::vector<tw::ListFormatDataset> out;
  for (const auto& id : ids) {
    tw::ListFormatDataset d;
    d.dataset_reference.project_id = project;
    d.dataset_reference.dataset_id = id;
    out.push_back(d);
  }
  return out;
}

// Runs the real form on a headless display with a fake service client. Each client request adds
// its settings to settings_, so an empty settings_ proves that no client was made.
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupValues();
    // The factory captures this fixture and outlives it, so TearDown has to replace it. It hands
    // out the same fake each time, which lets a test queue answers before the form opens.
    SetListClientFactory([this](const ci::AuthenticationSettings& settings)
                             -> odbc_internal::StatusRecordOr<
                                 std::shared_ptr<ci::ODBCTWClient>> {
      settings_.push_back(settings);
      return std::shared_ptr<ci::ODBCTWClient>(fake_);
    });
  }
  void TearDown() override {
    SetListClientFactory([](const ci::AuthenticationSettings& settings) {
      return ci::CreateTWClient(settings);
    });
    ResetSetupValues();
  }

  // Opens the window loaded with `map`, opens the list `id`, then closes.
  std::vector<std::string> Items(const DsnKeyMap& map, int id) {
    form_.LoadMainValues(map);
    std::vector<std::string> items;
    // The list is opened in one step and read in the next. Capturing the locals by reference works
    // because Show returns only after the script has closed the window.
    display_.Then([&] { EXPECT_TRUE(OpenList(display_.Control(id))); });
    display_.Then([&] {
      w::HWND combo = display_.Control(id);
      const auto count = w::SendMessage(combo, w::CB_GETCOUNT, 0, 0);
      for (int i = 0; i < count; ++i) {
        items.push_back(w::GetComboItemText(combo, i));
      }
      // Kept in a member because the drop-down no longer exists once Show returns.
      extent_ = w::SendMessage(combo, w::CB_GETHORIZONTALEXTENT, 0, 0);
      EXPECT_TRUE(testing::PressKey(display_.ActiveWindow(), w::VK_ESCAPE));
    });
    form_.Show();
    // A quit message left in the queue would end the loop of the next Show at once, and some tests
    // call Items more than once.
    w::MSG quit;  // the window's quit message
    while (w::GetMessage(&quit) > 0) w::DispatchMessage(&quit);
    return items;
  }
  // Joins title and text, so one comparison checks both and also the number of boxes shown.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : display_.dialogs().boxes()) {
      texts.push_back(box.title + ": " + box.text);
    }
    return texts;
  }

  std::shared_ptr<testing::FakeTWClient> fake_ =
      std::make_shared<testing::FakeTWClient>();
  std::vector<ci::AuthenticationSettings> settings_;
  HeadlessDisplay display_;
  DriverForm form_{nullptr};
  long long extent_ = 0;
};

// Complete credentials for a listing, without a project; tests that need one add "Catalog" to a
// copy.
const DsnKeyMap kServiceAccount = {{"DSN", "Sales"},
                                   {"OAuthMechanism", "0"},
                                   {"KeyFilePath", "/keys/sa.json"}};

TEST_F(ListsTest, PreconditionsAreShownAndNothingIsAsked) {
  struct Case {
    const char* name;
    DsnKeyMap map;
    int list;
    std::string box;
  };
  // The third text is none of the records that LoadProjectOrDatasetList makes: the form answers a
  // missing project in its own words.
  const Case cases[] = {
      {"no mechanism", {{"DSN", "Sales"}}, Ids::kProject,
       "Error: OAuthMechanism not selected"},
      {"no key file", {{"DSN", "Sales"}, {"OAuthMechanism", "0"}},
       Ids::kProject, "Error: KeyFile Path not entered"},
      {"datasets without a project", kServiceAccount, Ids::kDataset,
       "Missing Project: Please choose a Project first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one display, so boxes from the case before must not be counted.
    display_.dialogs().Clear();
    EXPECT_THAT(Items(c.map, c.list), IsEmpty());
    EXPECT_THAT(BoxTexts(), ElementsAre(c.box));
  }
  EXPECT_THAT(settings_, IsEmpty());
}

TEST_F(ListsTest, ProjectNamesWithoutSpacesAndTheListWidth) {
  // "my project" loses its space and "---" is dropped for lack of a letter or digit. Two names are
  // left, not more than five, so the width stays 0.
  fake_->list_all_projects().Queue(Projects({"my project", "b", "---"}));
  EXPECT_THAT(Items(kServiceAccount, Ids::kProject),
              ElementsAre("myproject", "b"));
  EXPECT_EQ(extent_, 0);
  ASSERT_EQ(settings_.size(), 1u);
  EXPECT_EQ(settings_[0].OAuthMechanism, 0);
  EXPECT_EQ(settings_[0].KeyFilePath, "/keys/sa.json");

  // Six names are the smallest number that widens the list. Exactly six items also shows that the
  // names of the first listing are gone.
  fake_->list_all_projects().Queue(Projects({"p1", "p2", "p3", "p4", "p5", "p6"}));
  EXPECT_THAT(Items(kServiceAccount, Ids::kProject), ::testing::SizeIs(6));
  EXPECT_EQ(extent_, 400);
}

TEST_F(ListsTest, DatasetsOfTheChosenProject) {
  fake_->list_all_projects().Queue(Projects({"proj", "other"}));
  // A dataset carries its project id as well as its own; only the dataset id may appear in the
  // list.
  fake_->filter_datasets().Queue(Datasets("proj", {"sales", "hr"}));
  DsnKeyMap map = kServiceAccount;
  map["Catalog"] = "proj";
  EXPECT_THAT(Items(map, Ids::kDataset), ElementsAre("sales", "hr"));
  EXPECT_THAT(BoxTexts(), IsEmpty());
}

// Only the message of the record reaches the user; the state "HY000" and the code 403 are not
// shown.
TEST_F(ListsTest, ARefusedListingIsShownAndTheListStaysEmpty) {
  fake_->list_all_projects().Queue(
      odbc_internal::StatusRecord("HY000", "Permission denied on projects", 403));
  EXPECT_THAT(Items(kServiceAccount, Ids::kProject), IsEmpty());
  EXPECT_THAT(BoxTexts(), ElementsAre("Error: Permission denied on projects"));
}

TEST_F(ListsTest, ApplicationDefaultCredentialsNeedTheVariable) {
  // The variable may be set on the machine that runs the test, so it is removed here.
  ScopedEnvironment unset("KORVEL_APPLICATION_CREDENTIALS", std::nullopt);
  // No key file is given, and the precondition check accepts that for this mechanism. The error
  // arises later, in FetchProjectOrDatasetNames, before the factory is called, which is why
  // settings_ stays empty.
  EXPECT_THAT(Items({{"DSN", "Sales"}, {"OAuthMechanism", "3"}}, Ids::kProject),
              IsEmpty());
  EXPECT_THAT(BoxTexts(),
              ElementsAre("Error: Environment variable "
                          "KORVEL_APPLICATION_CREDENTIALS is not set. Please "
                          "set it before using Application Default "
                          "Credentials."));
  EXPECT_THAT(settings_, IsEmpty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
