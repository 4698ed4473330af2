/*
 * Plays a user at the advanced options window on a headless display and checks what OK, Cancel and
 * Escape leave in the setup values. A test loads values, queues its steps with Then and calls
 * Open, which runs the window's loop; the steps take place inside that call. All the steps of a
 * run therefore have to be queued before Open, and one of them has to close the window.
 * Expectations inside a step see the window while it is open, those after Open see what was
 * finally stored.
 */
#include "cloud/odbc/tw_driver/internal/setup/advanced_options_window.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
using testing::Click;
using testing::HeadlessDisplay;
using testing::Paste;
using testing::PressKey;
using testing::Select;
using testing::Type;
using Ids = AdvanceOptions;

// The range as the messages of the unsigned 32-bit boxes print it; 4294967295 is 2^32 - 1.
constexpr char kBound[] = "[0,4294967295]";

class AdvanceOptionsTest : public ::testing::Test {
 protected:
  // The setup values are process-wide and outlive the fixture, so they are reset on both sides of
  // a test. Otherwise an expiry of "42" stored by one test could show up in the next.
  void SetUp() override { ResetSetupValues(); }
  void TearDown() override { ResetSetupValues(); }

  w::HWND Control(int id) { return display_.Control(id); }
  std::string Text(int id) { return w::GetWindowText(Control(id)); }
  bool Enabled(int id) { return w::IsWindowEnabled(Control(id)); }
  // Only queues the step. Locals that a step captures by reference have to live until Open has
  // returned.
  void Then(std::function<void()> step) { display_.Then(std::move(step)); }
  // The user's way of replacing a box's text: erase it, then type.
  void Replace(int id, const std::string& text) {
    // Captures by value because `id` and `text` are parameters of a call that has long returned
    // when the step runs; `text` is copied into the closure.
    Then([=] {
      // The backspaces are counted when the step runs, from the text then in the box: "100000"
      // gets six of them before the new text.
      EXPECT_TRUE(Type(Control(id), std::string(Text(id).size(), '\b') + text));
    });
  }
  void Open() {
    // Show returns once the window is gone. A step still pending after that means the window
    // closed earlier than the test expected, so its expectations never ran.
    window_.Show(nullptr);
    EXPECT_EQ(display_.pending_actions(), 0u);
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    // Joins title and text, so that one matcher checks both as well as the number of boxes.
    for (const auto& box : display_.dialogs().boxes()) {
      texts.push_back(box.title + ": " + box.text);
    }
    return texts;
  }
  // A reference to the live values, not a copy: a step that reads it sees what has been stored up
  // to that moment.
  const AdvancedOptionValues& values() { return SetupValues().advanced; }

  // Declared before `window_` and so destroyed after it: the window's destructor, which may still
  // have to destroy an open window, runs while the display exists.
  HeadlessDisplay display_;
  AdvanceOptions window_;
};

TEST_F(AdvanceOptionsTest, NewDataSourceShowsTheDefaults) {
  window_.LoadDefaults();
  Then([&] {
    w::HWND top = display_.ActiveWindow();
    EXPECT_EQ(top->text(), "Advanced Options");
    // Centred across the screen; the integer division gives 697.
    EXPECT_EQ(top->rect().left, (1920 - 525) / 2);
    EXPECT_EQ(Text(Ids::kDialect), "KorvelSQL");
    EXPECT_EQ(Text(Ids::kDatasetName), "_odbc_temp_tables");
    EXPECT_EQ(Text(Ids::kExpiration), "3600000");
    EXPECT_EQ(Text(Ids::kLargeResultsMinRows), "100000");
    EXPECT_EQ(Text(Ids::kRowsPerBlock), "100000");
    EXPECT_EQ(Text(Ids::kStringLength), "16384");
    EXPECT_EQ(Text(Ids::kMaxThreads), "8");
    EXPECT_EQ(Text(Ids::kMaxRetries), "6");
    EXPECT_EQ(Text(Ids::kEncryption), "Korvel-managed encryption key");
    EXPECT_EQ(Control(Ids::kUseDefaultDataset)->text(),
              "Use default \"_twodbc_temp_tables\" large results dataset");
    // A key name can be entered only with the customer-managed choice, while the session location
    // stays open for typing even though sessions are off.
    EXPECT_FALSE(Enabled(Ids::kKmsKeyName));
    EXPECT_TRUE(Enabled(Ids::kSessionLocation));
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Open();
  // No box appeared, so the defaults pass every check that OK makes.
  EXPECT_TRUE(display_.dialogs().boxes().empty());
  EXPECT_EQ(values().SQLDialect, "KorvelSQL");
  EXPECT_EQ(values().EnableSession, "0");
  EXPECT_EQ(values().EncryptionType, "Korvel-managed encryption key");
  EXPECT_EQ(values().LargeResultsMinRows, "100000");
}

// One run of the window: `text` is put into the box `id`, OK is clicked, and the field that
// `stored` reads is compared with `expected_stored`. A refused number is not stored, so such a
// case expects the default that was there before.
struct OkCase {
  const char* name;
  int id;
  const char* text;
  const char* message;  // empty: accepted, the window closes
  std::function<std::string(const AdvancedOptionValues&)> stored;
  const char* expected_stored;
  bool pasted = false;  // else typed, which a digits box filters
};

class AdvancedOkTest : public AdvanceOptionsTest,
                       public ::testing::WithParamInterface<OkCase> {};

TEST_P(AdvancedOkTest, ChecksTheNumbers) {
  window_.LoadDefaults();
  if (GetParam().pasted) {
    // Empties the box first, so that the pasted text stands alone and is not added to the default.
    // Pasting is what brings "10k" or "-5" as far as the check in OK.
    Replace(GetParam().id, "");
    Then([&] { EXPECT_TRUE(Paste(Control(GetParam().id), GetParam().text)); });
  } else {
    Replace(GetParam().id, GetParam().text);
  }
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  const bool refused = std::string(GetParam().message).size() > 0;
  if (refused) {
    // A refused OK leaves the window open, so a further step has to close it or Show would not
    // return. It is queued for refused cases only: after an accepted OK it would stay pending and
    // fail Open.
    Then([&] {
      EXPECT_TRUE(w::IsWindow(window_.window()));
      EXPECT_TRUE(Click(Control(Ids::kCancel)));
    });
  }
  Open();
  if (refused) {
    // Exactly one box, as the first bad number ends the sequence.
    EXPECT_THAT(BoxTexts(), ::testing::ElementsAre(
                                std::string("DSN Configuration Error: ") +
                                GetParam().message));
  } else {
    EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
  }
  EXPECT_EQ(GetParam().stored(values()), GetParam().expected_stored);
}

// These readers pick the field a case compares; they are passed as `OkCase::stored`.
std::string Rows(const AdvancedOptionValues& v) { return v.RowsFetchedPerBlock; }
std::string Threads(const AdvancedOptionValues& v) { return v.MaxThreads; }
std::string Billed(const AdvancedOptionValues& v) {
  return v.MaximumBytesBilled;
}
std::string Expiry(const AdvancedOptionValues& v) {
  return v.LargeResultsTempTableExpirationTime;
}
std::string Properties(const AdvancedOptionValues& v) {
  return v.QueryProperties;
}
std::string MinRows(const AdvancedOptionValues& v) {
  return v.LargeResultsMinRows;
}

// Unlike the other ranges this one starts at 1, so "0" and "000" are refused. The upper bound is
// 2^63 - 1, the largest signed 64-bit number.
constexpr char kMinRowsMessage[] =
    "Invalid minimum rows for the storage read: Valid values are in range "
    "[1,9223372036854775807]";

// The bounds are tried in pairs: 4294967295 rows pass and 4294967296 do not. Accepted text is
// stored as typed, so "0000250000" keeps its zeros. Empty text is fine for the billing limit and
// the query properties, but not for threads, expiry or minimum rows. The last argument makes each
// case's name part of its test name, so names have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvancedOkTest,
    ::testing::Values(
        OkCase{"RowsAboveTheBound", Ids::kRowsPerBlock, "4294967296",
               "Invalid rows per block: Valid values are in range "
               "[0,4294967295]",
               Rows, "100000"},
        OkCase{"RowsAtTheBound", Ids::kRowsPerBlock, "4294967295", "", Rows,
               "4294967295"},
        OkCase{"RowsWithLeadingZeros", Ids::kRowsPerBlock, "0000004294967295",
               "", Rows, "0000004294967295"},
        OkCase{"EmptyThreads", Ids::kMaxThreads, "",
               "Invalid number of max threads: Valid values are in range "
               "[0,4294967295]",
               Threads, "8"},
        OkCase{"EmptyBytesBilled", Ids::kBytesBilled, "", "", Billed, ""},
        OkCase{"BytesBilledAboveTheBound", Ids::kBytesBilled,
               "9223372036854775808",
               "Invalid maximum bytes billed: Valid values are in range "
               "[0,9223372036854775807] or leave it empty for no limit",
               Billed, ""},
        OkCase{"BytesBilledAtTheBound", Ids::kBytesBilled,
               "9223372036854775807", "", Billed, "9223372036854775807"},
        OkCase{"EmptyExpiry", Ids::kExpiration, "",
               "Invalid temporary table expiry: Valid values are in range "
               "[0,4294967295]",
               Expiry, "3600000"},
        OkCase{"EmptyQueryProperties", Ids::kQueryProperties, "", "",
               Properties, ""},
        OkCase{"ZeroMinRows", Ids::kLargeResultsMinRows, "0", kMinRowsMessage,
               MinRows, "100000"},
        OkCase{"ZerosMinRows", Ids::kLargeResultsMinRows, "000",
               kMinRowsMessage, MinRows, "100000"},
        OkCase{"EmptyMinRows", Ids::kLargeResultsMinRows, "", kMinRowsMessage,
               MinRows, "100000"},
        OkCase{"MinRowsAboveTheBound", Ids::kLargeResultsMinRows,
               "9223372036854775808", kMinRowsMessage, MinRows, "100000"},
        OkCase{"PastedMinRowsWithLetters", Ids::kLargeResultsMinRows, "10k",
               kMinRowsMessage, MinRows, "100000", true},
        OkCase{"PastedNegativeMinRows", Ids::kLargeResultsMinRows, "-5",
               kMinRowsMessage, MinRows, "100000", true},
        OkCase{"OneMinRow", Ids::kLargeResultsMinRows, "1", "", MinRows, "1"},
        OkCase{"MinRowsAboveTheUnsignedBound", Ids::kLargeResultsMinRows,
               "4294967296", "", MinRows, "4294967296"},
        OkCase{"MinRowsAtTheBound", Ids::kLargeResultsMinRows,
               "9223372036854775807", "", MinRows, "9223372036854775807"},
        OkCase{"MinRowsWithLeadingZeros", Ids::kLargeResultsMinRows,
               "0000250000", "", MinRows, "0000250000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Relies on the expiry being stored before the rows per block are checked: "42" stays, while
// 99999999999 is over the bound and leaves "100000" in place.
TEST_F(AdvanceOptionsTest, AFailedOkKeepsTheValuesStoredBeforeIt) {
  window_.LoadDefaults();
  Replace(Ids::kExpiration, "42");
  Replace(Ids::kRowsPerBlock, "99999999999");
  // Return pressed in an edit box works as OK, and Escape further down as Cancel.
  Then([&] { EXPECT_TRUE(PressKey(Control(Ids::kMaxThreads), w::VK_RETURN)); });
  Then([&] {
    EXPECT_TRUE(w::IsWindow(window_.window()));
    EXPECT_EQ(values().LargeResultsTempTableExpirationTime, "42");
    EXPECT_EQ(values().RowsFetchedPerBlock, "100000");
    EXPECT_TRUE(PressKey(Control(Ids::kMaxThreads), w::VK_ESCAPE));
  });
  Open();
  EXPECT_THAT(BoxTexts(),
              ::testing::ElementsAre(
                  std::string("DSN Configuration Error: Invalid rows per "
                              "block: Valid values are in range ") +
                  kBound));
  // Opened again, the window shows what the failed OK stored.
  Then([&] {
    // Cancel did not roll back the expiry, and no Load comes between the two runs, so the window
    // reads the same values again.
    EXPECT_EQ(Text(Ids::kExpiration), "42");
    EXPECT_TRUE(Click(Control(Ids::kCancel)));
  });
  Open();
}

// Keeps its own copies of the messages logged at error severity and passes over all others.
class CapturingSink : public twlog::LogSink {
 public:
  void Send(const twlog::LogEntry& entry) override {
    if (entry.log_severity() == twlog::LogSeverity::kError) {
      errors.emplace_back(entry.text_message());
    }
  }
  std::vector<std::string> errors;
};

TEST_F(AdvanceOptionsTest, BadQueryPropertiesShowAnErrorBoxAndLogIt) {
  CapturingSink sink;
  const int saved_level = twlog::MinLogLevel();
  // Lets errors reach the sink whatever level the process was running with; the old level is put
  // back after Open.
  twlog::SetMinLogLevel(0);
  twlog::AddLogSink(&sink);
  window_.LoadDefaults();
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kQueryProperties), "a")); });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  Then([&] {
    EXPECT_TRUE(w::IsWindow(window_.window()));
    EXPECT_TRUE(Click(Control(Ids::kCancel)));
  });
  Open();
  // The sink is a local, so it has to be unregistered before the test can return. ASSERT_EQ below
  // returns on failure, hence the removal ahead of it.
  twlog::RemoveLogSink(&sink);
  twlog::SetMinLogLevel(saved_level);
  // An ASSERT, because the next line indexes the first box.
  ASSERT_EQ(display_.dialogs().boxes().size(), 1u);
  const auto& box = display_.dialogs().boxes()[0];
  EXPECT_EQ(box.title, "Error");
  EXPECT_EQ(box.icon(), w::MB_ICONERROR);
  EXPECT_EQ(box.text, "Invalid Query Property Format: Missing '=' or value");
  EXPECT_THAT(sink.errors,
              ::testing::Contains(
                  "AdvanceOptions::AdvanceOptProc::ParseQueryProperties:: " +
                  box.text));
  EXPECT_EQ(values().QueryProperties, "a");  // stored before the check
}

TEST_F(AdvanceOptionsTest, WithoutKirTheEndpointBoxesAreEmptyAndDisabled) {
  // EnableKIR is absent from the map and counts as off, so the loaded "pel" and "u" are not shown.
  window_.Load({{"PrivateEndpointLinkUris", "pel"}, {"UniverseDomain", "u"}});
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kPrivateEndpoint));
    EXPECT_FALSE(Enabled(Ids::kUniverseDomain));
    EXPECT_EQ(Text(Ids::kPrivateEndpoint), "");
    EXPECT_TRUE(Click(Control(Ids::kEnableKir)));
  });
  Then([&] {
    EXPECT_TRUE(Enabled(Ids::kUniverseDomain));
    EXPECT_TRUE(Type(Control(Ids::kUniverseDomain), "typed"));
  });
  // The second click switches the option off again, which empties the boxes: "typed" is lost and
  // OK stores empty text.
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kEnableKir))); });
  Then([&] {
    EXPECT_EQ(Text(Ids::kUniverseDomain), "");
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Open();
  EXPECT_EQ(values().PrivateEndpointLinkUris, "");
  EXPECT_EQ(values().UniverseDomain, "");
  EXPECT_EQ(values().EnableKIR, "0");
}

TEST_F(AdvanceOptionsTest, SessionLocationIsStoredOnlyWithSessions) {
  // EnableSession is absent and so "0". The box still takes typing, but OK drops the location,
  // both the loaded "eu" and what was added to it.
  window_.Load({{"SessionLocation", "eu"}});
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kSessionLocation), "-west")); });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  Open();
  EXPECT_EQ(values().SessionLocation, "");
  EXPECT_EQ(values().EnableSession, "0");
}

TEST_F(AdvanceOptionsTest, EmptyEncryptionClearsTheKeyAndStoresEmpty) {
  window_.Load({{"EncryptionType", "Customer-managed encryption key"},
                {"KMSKeyName", "projects/p/keys/k"},
                {"SQLDialect", "0"}});
  Then([&] {
    EXPECT_EQ(Text(Ids::kDialect), "LegacySQL");
    EXPECT_TRUE(Enabled(Ids::kKmsKeyName));
    EXPECT_EQ(Text(Ids::kKmsKeyName), "projects/p/keys/k");
    // The list entry "(Empty)" stands for no choice: the box then shows empty text, not the
    // entry's label. The key name is wiped along with it, so no key is stored without its
    // encryption type.
    EXPECT_TRUE(Select(Control(Ids::kEncryption), "(Empty)"));
  });
  Then([&] {
    EXPECT_EQ(Text(Ids::kEncryption), "");
    EXPECT_EQ(Text(Ids::kKmsKeyName), "");
    EXPECT_FALSE(Enabled(Ids::kKmsKeyName));
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Open();
  EXPECT_EQ(values().EncryptionType, "");
  EXPECT_EQ(values().KMSKeyName, "");
  EXPECT_EQ(values().SQLDialect, "LegacySQL");
}

TEST_F(AdvanceOptionsTest, LoadTakesTheKeyMapWithItsDefaults) {
  // Covers three rules of Load: an unknown dialect becomes empty, a key with an empty value gets
  // its default as if absent, and keys match in any case. No window is needed, as Load fills the
  // setup values directly.
  window_.Load({{"SQLDialect", "2"}, {"MaxThreads", ""}, {"maxretries", "9"}});
  EXPECT_EQ(values().SQLDialect, "");
  EXPECT_EQ(values().MaxThreads, "8");
  EXPECT_EQ(values().MaxRetries, "9");
  // An absent encryption type loads as empty, whereas LoadDefaults picks the Korvel-managed key.
  EXPECT_EQ(values().EncryptionType, "");
  EXPECT_EQ(values().LargeResultsDatasetId, "_odbc_temp_tables");
  EXPECT_EQ(values().LargeResultsMinRows, "100000");
  window_.Load({{"largeresultsminrows", "250000"}});
  EXPECT_EQ(values().LargeResultsMinRows, "250000");
}

// The storage read's fewest rows is shown as stored and checked after the
// expiry: a stored value the driver would refuse stops OK there.
TEST_F(AdvanceOptionsTest, StoredMinRowsAreShownAndCheckedAfterTheExpiry) {
  window_.Load({{"LargeResultsMinRows", "ten"},
                {"LargeResultsTempTableExpirationTime", "5000"}});
  Replace(Ids::kExpiration, "42");
  // This "7" is valid but comes after the minimum rows in the sequence, so the first OK does not
  // get to it. The box keeps it, and the second OK stores it.
  Replace(Ids::kRowsPerBlock, "7");
  Then([&] {
    EXPECT_EQ(Text(Ids::kLargeResultsMinRows), "ten");
    EXPECT_TRUE(Enabled(Ids::kLargeResultsMinRows));
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Then([&] {
    EXPECT_TRUE(w::IsWindow(window_.window()));
    EXPECT_EQ(values().LargeResultsTempTableExpirationTime, "42");
    EXPECT_EQ(values().RowsFetchedPerBlock, "100000");
    EXPECT_EQ(values().LargeResultsMinRows, "ten");
    // Three backspaces remove "ten" before the digits are typed.
    EXPECT_TRUE(Type(Control(Ids::kLargeResultsMinRows), "\b\b\b250000"));
  });
  // The second OK runs the whole sequence again from the start; only the first one has produced a
  // box.
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  Open();
  EXPECT_THAT(BoxTexts(), ::testing::ElementsAre(
                              std::string("DSN Configuration Error: ") +
                              kMinRowsMessage));
  EXPECT_EQ(values().LargeResultsMinRows, "250000");
  EXPECT_EQ(values().RowsFetchedPerBlock, "7");
}

TEST(IsValidUnsignedTextTest, DigitsUpToTheBound) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Length alone does not decide: "0004294967295" has 13 characters and passes because its leading
  // zeros are dropped, while "12345678901" has 11 and is too large. A sign or a space is refused,
  // as only digits count.
  const Case cases[] = {{"", false},          {"12ab", false},
                        {"12345678901", false}, {"4294967296", false},
                        {" 1", false},        {"-1", false},
                        {"0", true},          {"000", true},
                        {"4294967295", true}, {"0004294967295", true},
                        {"123", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUnsignedText(c.text), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
