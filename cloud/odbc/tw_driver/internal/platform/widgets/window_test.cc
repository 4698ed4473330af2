/*
 * Drives the headless window layer by sending messages and comparing what its procedures recorded
 * with the expected sequence. Window procedures are plain function pointers that cannot capture a
 * fixture, so each recorder writes through a namespace-level pointer that SetUp aims at the
 * fixture's own vector and TearDown clears. Windows come from two sources: `CreateTopLevel` and
 * `CreateChild` work without a display, while `CreateWindowEx` needs a `HeadlessDisplay` alive at
 * the time of the call. Expected notifications are written as numbers, so a trace reads as control
 * id, notification code and the state seen at that moment.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

// Records which subclass saw a message; reference data selects whether it
// passes the message on.
std::vector<std::string>* g_trace = nullptr;

LRESULT TracingSubclass(HWND window, UINT message, WPARAM w_param,
                        LPARAM l_param, UINT_PTR id, DWORD_PTR pass_on) {
  // Recorded before the message is passed on, so the trace lists procedures in the order they are
  // entered, from the top of the chain down. `g_trace` is not checked for null and must be set by
  // then.
  g_trace->push_back("sub" + std::to_string(id));
  // The answer names the subclass that stopped the message: id 2 gives 102, which cannot be
  // mistaken for the window procedure's 7.
  if (pass_on == 0) return static_cast<LRESULT>(100 + id);
  return DefSubclassProc(window, message, w_param, l_param);
}

LRESULT TracingWindowProc(HWND window, UINT message, WPARAM w_param,
                          LPARAM l_param) {
  g_trace->push_back("proc");
  // A distinctive answer shows that the result travels back up through every subclass. Other
  // messages go to the default handling, so WM_SETTEXT and WM_CLOSE still have their real effect.
  if (message == WM_COMMAND) return 7;
  return DefWindowProc(window, message, w_param, l_param);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace_; }
  void TearDown() override { g_trace = nullptr; }

  std::vector<std::string> trace_;
  // Built with the fixture, before SetUp, and freed after TearDown. `g_trace` is null at both
  // times, so neither making nor freeing this window may send it a message.
  std::unique_ptr<Window> dialog_ =
      Window::CreateTopLevel("dialog", TracingWindowProc);
};

TEST_F(WindowTest, SubclassChainRunsNewestFirstDownToWindowProc) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);
  SetWindowSubclass(dialog_.get(), TracingSubclass, 2, 1);
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 7);
  EXPECT_THAT(trace_, ::testing::ElementsAre("sub2", "sub1", "proc"));
}

TEST_F(WindowTest, SubclassThatSwallowsStopsTheChain) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);
  // Reference data 0 makes the newest subclass answer by itself, so neither sub1 nor the window
  // procedure may appear in the trace.
  SetWindowSubclass(dialog_.get(), TracingSubclass, 2, 0);
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 102);
  EXPECT_THAT(trace_, ::testing::ElementsAre("sub2"));
}

TEST_F(WindowTest, UpdateAndRemoveSubclass) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 0);
  // Same procedure and id, so the reference data changes from 0 to 1 in place. A second entry
  // would show up as "sub1" twice, and a lost update would answer 101 instead of 7.
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);  // update only
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 7);
  EXPECT_THAT(trace_, ::testing::ElementsAre("sub1", "proc"));
  EXPECT_TRUE(RemoveWindowSubclass(dialog_.get(), TracingSubclass, 1));
  // The first call took the entry away, so a repeated removal finds nothing and reports false.
  EXPECT_FALSE(RemoveWindowSubclass(dialog_.get(), TracingSubclass, 1));
  trace_.clear();
  SendMessage(dialog_.get(), WM_COMMAND, 0, 0);
  EXPECT_THAT(trace_, ::testing::ElementsAre("proc"));
}

LRESULT ReentrantSubclass(HWND window, UINT message, WPARAM w_param,
                          LPARAM l_param, UINT_PTR, DWORD_PTR) {
  g_trace->push_back("outer:" + std::to_string(message));
  // The nested WM_SETTEXT enters this same procedure again; limiting the nested send to WM_COMMAND
  // is what ends the recursion.
  if (message == WM_COMMAND) {
    // A nested message starts from the top of the chain again, and the
    // outer call still continues below this subclass afterwards.
    SendMessage(window, WM_SETTEXT, 0,
                reinterpret_cast<LPARAM>("set during command"));
  }
  return DefSubclassProc(window, message, w_param, l_param);
}

TEST_F(WindowTest, NestedSendMessageKeepsChainPosition) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);
  SetWindowSubclass(dialog_.get(), ReentrantSubclass, 2, 0);
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 7);
  // 273 is WM_COMMAND and 12 is WM_SETTEXT. The nested message runs the full chain first
  // (outer:12, sub1, proc), then the outer one resumes below the reentrant subclass (sub1, proc).
  // If the nested send did not restore the chain position, the last two entries would differ.
  EXPECT_THAT(trace_, ::testing::ElementsAre(
                          "outer:273", "outer:12", "sub1", "proc", "sub1",
                          "proc"));
  EXPECT_EQ(dialog_->text(), "set during command");
}

TEST_F(WindowTest, CloseDestroysWindowAndChildren) {
  HWND edit = dialog_->CreateChild(WindowKind::kEdit, 10, "x");
  // Focus is put on a child, not on the dialog, to show that destroying the parent also drops
  // focus held further down.
  SetFocus(edit);
  SendMessage(dialog_.get(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(dialog_->destroyed());
  EXPECT_TRUE(edit->destroyed());
  EXPECT_EQ(GetFocus(), nullptr);
  // Closing has traced messages of its own; they are cleared so that the empty trace below speaks
  // only for the WM_COMMAND sent after destruction.
  trace_.clear();
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 0);
  EXPECT_TRUE(trace_.empty());
  EXPECT_EQ(SendMessage(nullptr, WM_COMMAND, 0, 0), 0);
}

TEST_F(WindowTest, EditDefaultsEditTextAndClipboard) {
  HWND edit = dialog_->CreateChild(WindowKind::kEdit, 10, "ab");
  SendMessage(edit, WM_CHAR, 'c', 0);
  EXPECT_EQ(edit->text(), "abc");
  SendMessage(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(edit->text(), "ab");
  // Cutting takes the whole text, since there is no partial selection, and each paste appends: ""
  // becomes "ab", then "abab".
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(edit->text(), "");
  EXPECT_EQ(GetClipboardText(), "ab");
  SendMessage(edit, WM_PASTE, 0, 0);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(edit->text(), "abab");
  EXPECT_EQ(GetDlgItem(dialog_.get(), 10), edit);
  EXPECT_EQ(GetDlgItem(dialog_.get(), 11), nullptr);
}

struct TabCase {
  const char* name;
  int from;  // control id, 0 for none
  bool previous;
  int expected;  // control id, 0 for none
};

// Controls 1..5: 3 is no tab stop, 4 is disabled; the rest are tab stops.
class TabOrderTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabOrderTest, NextEligibleControl) {
  auto dialog = Window::CreateTopLevel("dialog");
  for (int id = 1; id <= 5; ++id) {
    dialog->CreateChild(WindowKind::kEdit, id, "", id != 3);
  }
  GetDlgItem(dialog.get(), 4)->set_enabled(false);
  // No control has id 0, so `GetDlgItem` gives null for it and the search starts without a current
  // control.
  HWND next = GetNextDlgTabItem(dialog.get(),
                                GetDlgItem(dialog.get(), GetParam().from),
                                GetParam().previous);
  EXPECT_EQ(next != nullptr ? next->id() : 0, GetParam().expected);
}

// Traced examples: forward from 2 skips 3 and 4 and lands on 5; backward from 5 skips the same two
// and lands on 2. Control 3 is no tab stop itself but still marks a position, so forward from it
// gives 5. With no starting control the search begins at the first or last eligible one. The names
// become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabOrderTest,
    ::testing::Values(TabCase{"Forward", 1, false, 2},
                      TabCase{"SkipsNonTabStopAndDisabled", 2, false, 5},
                      TabCase{"WrapsForward", 5, false, 1},
                      TabCase{"Backward", 5, true, 2},
                      TabCase{"WrapsBackward", 1, true, 5},
                      TabCase{"FromNonTabStop", 3, false, 5},
                      TabCase{"NoControlForward", 0, false, 1},
                      TabCase{"NoControlBackward", 0, true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TabOrderTest, OnlyOrNoTabStop) {
  auto dialog = Window::CreateTopLevel("dialog");
  HWND only = dialog->CreateChild(WindowKind::kEdit, 1, "");
  HWND label = dialog->CreateChild(WindowKind::kStatic, 2, "", false);
  // The search wraps all the way round and returns the starting control when no other one
  // qualifies.
  EXPECT_EQ(GetNextDlgTabItem(dialog.get(), only, false), only);
  // Hiding the only tab stop leaves no eligible control, so the result is null and not the control
  // passed in.
  only->set_visible(false);
  EXPECT_EQ(GetNextDlgTabItem(dialog.get(), label, false), nullptr);
  EXPECT_EQ(GetNextDlgTabItem(nullptr, label, false), nullptr);
}

TEST(KeyStateTest, ScriptedKeysReadAsDown) {
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  SetKeyDown(VK_SHIFT, true);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  // Key state belongs to the thread, so a key left down would leak into later tests run on it.
  SetKeyDown(VK_SHIFT, false);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // Codes outside the key range are ignored when set and read as 0, so they must not index past
  // the key table.
  SetKeyDown(-1, true);
  SetKeyDown(100000, true);
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(100000), 0);
}

// A dialog class that records the notifications it receives as
// "<id>:<code>" and, for check boxes, the check state seen then.
std::vector<std::string>* g_notes = nullptr;

// Stands in for a dialog that reacts to WM_COMMAND: the low word of wParam is the control id, the
// high word the notification code, and lParam the control's handle. State is read while the sender
// is still inside its own handling, which is how the tests prove whether a change comes before or
// after its notification.
LRESULT NoteTakingProc(HWND window, UINT message, WPARAM w_param,
                       LPARAM l_param) {
  // The null check lets a message that arrives after TearDown take the default path instead of
  // writing to a cleared pointer.
  if (message == WM_COMMAND && g_notes != nullptr) {
    HWND control = reinterpret_cast<HWND>(l_param);
    std::string note = std::to_string(LoWord(w_param)) + ":" +
                       std::to_string(HiWord(w_param));
    if (control != nullptr && control->kind() == WindowKind::kCheckBox) {
      note += control->checked() ? " checked" : " unchecked";
    }
    if (control != nullptr && control->kind() == WindowKind::kComboBox) {
      note += " text=" + GetWindowText(control);
    }
    g_notes->push_back(note);
    return 0;
  }
  return DefWindowProc(window, message, w_param, l_param);
}

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes = &notes_;
    // The name must be free again for the next test, which is why TearDown unregisters it.
    RegisterClass({"NoteTakingClass", NoteTakingProc});
    dialog_ = CreateWindowEx(0, "NoteTakingClass", "dialog", WS_VISIBLE, 0, 0,
                             300, 200, nullptr, 0, nullptr);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    g_notes = nullptr;
    UnregisterClass("NoteTakingClass");
  }
  // Every control is a child of `dialog_`, so its notifications end up in `NoteTakingProc`.
  HWND Make(const char* class_name, DWORD style, int id) {
    return CreateWindowEx(0, class_name, "", WS_CHILD | WS_VISIBLE | style, 0,
                          0, 10, 10, dialog_, id, nullptr);
  }
  // The list always holds "one" at index 0 and "two" at index 1; the tests rely on these
  // positions.
  HWND Combo(int id, DWORD style = CBS_DROPDOWN) {
    HWND combo = Make("COMBOBOX", style, id);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
    return combo;
  }

  // A member rather than a local in SetUp: the display has to exist before SetUp creates the
  // dialog and last through the test body.
  testing::HeadlessDisplay display_;
  std::vector<std::string> notes_;
  HWND dialog_ = nullptr;
};

TEST_F(ControlTest, SetTextNotifiesForEditsOnly) {
  HWND edit = Make("EDIT", 0, 5);
  HWND combo = Combo(6);
  SetWindowText(edit, "abc");
  SetWindowText(combo, "typed");
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  // 1024 is EN_UPDATE and 768 is EN_CHANGE, in that order, both from the edit with id 5. The combo
  // box changed its text twice without a note.
  EXPECT_THAT(notes_, ::testing::ElementsAre("5:1024", "5:768"));
  EXPECT_EQ(GetWindowText(edit), "abc");
  EXPECT_EQ(GetWindowText(combo), "two");
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  // Index -1 clears the selection and empties the edit part with it, again silently.
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(GetWindowText(combo), "");
  EXPECT_TRUE(notes_.size() == 2);
}

TEST_F(ControlTest, AutomaticCheckBoxTogglesBeforeClickedNotification) {
  HWND box = Make("BUTTON", BS_AUTOCHECKBOX, 7);
  HWND button = Make("BUTTON", BS_PUSHBUTTON, 8);
  SendMessage(box, BM_CLICK, 0, 0);
  SendMessage(box, BM_CLICK, 0, 0);
  SendMessage(button, BM_CLICK, 0, 0);
  // The first click already reads "checked" inside the notification, so the toggle comes first.
  // The push button's note has no state because its kind is not a check box.
  EXPECT_THAT(notes_, ::testing::ElementsAre("7:0 checked", "7:0 unchecked",
                                             "8:0"));
  CheckDlgButton(dialog_, 7, true);
  EXPECT_TRUE(IsDlgButtonChecked(dialog_, 7));
}

struct TypingCase {
  const char* name;
  DWORD style;
  const char* typed;   // sent as WM_CHAR
  const char* pasted;  // then pasted, when not null
  const char* expected;
};

// `ControlTest` already derives from the gtest base class, so only the parameter interface is
// added; `TestWithParam` would bring in that base a second time.
class TypingTest : public ControlTest,
                   public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, EditStylesFilterTyping) {
  HWND edit = Make("EDIT", GetParam().style, 9);
  SetWindowText(edit, "");
  for (const char* c = GetParam().typed; *c != '\0'; ++c) {
    // The cast keeps a byte above 127 from being sign-extended into a huge wParam.
    SendMessage(edit, WM_CHAR, static_cast<unsigned char>(*c), 0);
  }
  if (GetParam().pasted != nullptr) {
    SetClipboardText(GetParam().pasted);
    SendMessage(edit, WM_PASTE, 0, 0);
  }
  EXPECT_EQ(GetWindowText(edit), GetParam().expected);
}

// Traced examples: "8a-9" typed into a digits-only edit leaves "89", yet pasting "8a" after "1"
// gives "18a" because pastes are not filtered. A plain edit drops the tab and the return, while
// the multi-line one stores a return as "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingTest,
    ::testing::Values(
        TypingCase{"Plain", 0, "a1\tb\r", nullptr, "a1b"},
        TypingCase{"DigitsOnlyTyped", ES_NUMBER, "8a-9", nullptr, "89"},
        TypingCase{"DigitsOnlyPasteNotFiltered", ES_NUMBER, "1", "8a", "18a"},
        TypingCase{"ReadOnly", ES_READONLY, "ab", "cd", ""},
        TypingCase{"MultiLineReturn", ES_MULTILINE | ES_WANTRETURN, "a\rb",
                   nullptr, "a\r\nb"},
        TypingCase{"PasswordKeepsText", ES_PASSWORD, "pw", nullptr, "pw"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, ComboEditPartTypingNotifiesThroughTheCombo) {
  HWND combo = Combo(11);
  HWND edit = combo->combo_edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->id(), kComboEditId);
  EXPECT_EQ(edit->edit_combo(), combo);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  SendMessage(edit, WM_CHAR, 'x', 0);
  // 6 is CBN_EDITUPDATE and 5 is CBN_EDITCHANGE. Both carry the combo box's id 11, not
  // `kComboEditId`, and both already see the new text.
  EXPECT_THAT(notes_, ::testing::ElementsAre("11:6 text=onex",
                                             "11:5 text=onex"));
  // Typing turned "one" into "onex", which is no longer the chosen item, so the selection is gone.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ControlTest, ChooseOnlyComboRefusesTyping) {
  HWND combo = Combo(12, CBS_DROPDOWNLIST);
  SendMessage(combo->combo_edit(), WM_CHAR, 'x', 0);
  SetClipboardText("y");
  SendMessage(combo->combo_edit(), WM_PASTE, 0, 0);
  EXPECT_EQ(GetWindowText(combo), "");
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ControlTest, ComboListState) {
  HWND combo = Combo(13);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);
  // A start index of -1 searches from the beginning of the list. The whole string must match but
  // case does not matter, so "TWO" finds "two" at 1.
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>("TWO")),
            1);
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>("three")),
            CB_ERR);
  EXPECT_EQ(GetComboItemText(combo, 0), "one");
  EXPECT_EQ(GetComboItemText(combo, 5), "");
  SendMessage(combo, CB_SETHORIZONTALEXTENT, 300, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETHORIZONTALEXTENT, 0, 0), 300);
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
  EXPECT_FALSE(combo->dropped());
  // 8 is CBN_CLOSEUP; only closing the list leaves a note, and opening it by message leaves none.
  // The text is empty because nothing was selected.
  EXPECT_THAT(notes_, ::testing::ElementsAre("13:8 text="));
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlTest, UserSelectionNotifiesBeforeTheTextChanges) {
  HWND combo = Combo(14);
  ASSERT_TRUE(testing::Select(combo, "two"));
  MSG msg;
  // `Select` only queues the user's choice; nothing reaches the combo box until this message is
  // fetched and dispatched.
  ASSERT_EQ(GetMessage(&msg), 1);
  DispatchMessage(&msg);
  // 1 is CBN_SELCHANGE. The text is still the old, empty one at that point, so a handler calling
  // `GetWindowText` there does not get the new choice.
  EXPECT_THAT(notes_, ::testing::ElementsAre("14:1 text="));
  EXPECT_EQ(GetWindowText(combo), "two");
  EXPECT_EQ(combo->current_selection(), 1);
}

// Creation messages seen by a class procedure, and its answer to them.
std::vector<std::string>* g_creation = nullptr;
// A test may set this to 0 to refuse creation; SetUp puts it back to 1 so the refusal does not
// carry over.
LRESULT g_nccreate_answer = 1;

LRESULT CreationProc(HWND window, UINT message, WPARAM w_param,
                     LPARAM l_param) {
  if (message == WM_NCCREATE || message == WM_CREATE) {
    // The create parameter is read as a C string, so every window of this class must be given one;
    // null would break the concatenation.
    auto* create = reinterpret_cast<const CREATESTRUCT*>(l_param);
    g_creation->push_back(
        std::string(message == WM_NCCREATE ? "nccreate " : "create ") +
        static_cast<const char*>(create->lpCreateParams));
    if (message == WM_NCCREATE) return g_nccreate_answer;
    return 0;
  }
  // `g_creation` is used unchecked, so no window of this class may be destroyed after TearDown has
  // cleared it.
  if (message == WM_DESTROY) g_creation->push_back("destroy " + window->text());
  return DefWindowProc(window, message, w_param, l_param);
}

// Holds no display, so that one test can check creation without one; tests that need windows
// install their own for the length of their body.
class CreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_creation = &seen_;
    g_nccreate_answer = 1;
    ASSERT_TRUE(RegisterClass({"CreationClass", CreationProc}));
  }
  void TearDown() override {
    EXPECT_TRUE(UnregisterClass("CreationClass"));
    g_creation = nullptr;
  }
  std::vector<std::string> seen_;
  // A writable array because the create parameter is a `void*`, to which a string literal does not
  // convert.
  char param_[6] = "param";
};

TEST_F(CreationTest, CreateParametersReachBothCreationMessages) {
  testing::HeadlessDisplay display;
  // Class names are compared without regard to case, so this one collides with "CreationClass".
  EXPECT_FALSE(RegisterClass({"creationclass", CreationProc}));
  EXPECT_FALSE(RegisterClass({"BUTTON", CreationProc}));
  HWND window = CreateWindowEx(WS_EX_TOPMOST, "CreationClass", "w", WS_CAPTION,
                               1, 2, 30, 40, nullptr, 0, param_);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_THAT(seen_, ::testing::ElementsAre("nccreate param", "create param"));
  EXPECT_TRUE(window->topmost());
  // The rectangle stores edges, not sizes: x 1 plus width 30 gives 31.
  EXPECT_EQ(window->rect().right, 31);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, 0,
                           nullptr),
            nullptr);
  g_nccreate_answer = 0;
  EXPECT_EQ(CreateWindowEx(0, "CreationClass", "x", 0, 0, 0, 1, 1, nullptr, 0,
                           param_),
            nullptr);
}

TEST_F(CreationTest, WithoutDisplayNoWindowIsMade) {
  EXPECT_FALSE(HasDisplay());
  EXPECT_EQ(CreateWindowEx(0, "CreationClass", "w", 0, 0, 0, 1, 1, nullptr, 0,
                           param_),
            nullptr);
  EXPECT_EQ(CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 1, 1, nullptr, 1,
                           nullptr),
            nullptr);
  // Creation is refused before WM_NCCREATE, so the class procedure never hears of the attempt.
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST_F(CreationTest, DestroySendsOneDestroyPerWindow) {
  testing::HeadlessDisplay display;
  HWND window = CreateWindowEx(0, "CreationClass", "top", 0, 0, 0, 1, 1,
                               nullptr, 0, param_);
  ASSERT_NE(window, nullptr);
  HWND child = CreateWindowEx(0, "CreationClass", "child", WS_CHILD, 0, 0, 1,
                              1, window, 3, param_);
  ASSERT_NE(child, nullptr);
  seen_.clear();
  EXPECT_TRUE(DestroyWindow(window));
  // The handle can still be passed because the window is only marked destroyed. The second call
  // reports false, and the WM_CLOSE after it is dropped, so no further destroy note appears.
  EXPECT_FALSE(DestroyWindow(window));
  SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_THAT(seen_, ::testing::ElementsAre("destroy top", "destroy child"));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(ThreadTopLevelWindows().empty());
}

TEST(WindowStateTest, ShowEnablePositionAndForeground) {
  testing::HeadlessDisplay display(800, 600);
  HWND window = CreateWindowEx(0, "STATIC", "", WS_VISIBLE, 10, 20, 100, 50,
                               nullptr, 0, nullptr);
  ASSERT_NE(window, nullptr);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_DISABLED,
                             0, 0, 1, 1, window, 1, nullptr);
  EXPECT_FALSE(IsWindowEnabled(edit));
  EnableWindow(edit, true);
  EXPECT_TRUE(IsWindowEnabled(edit));
  EnableWindow(window, false);
  // The edit's own flag is still on; only the check that walks up the parents notices the disabled
  // window. Visibility below works the same way, with the hidden parent hiding the edit.
  EXPECT_FALSE(IsWindowAndParentsEnabled(edit));
  ShowWindow(window, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(edit));
  // With both flags the zero coordinates and sizes are ignored and only the topmost style changes,
  // so left stays 10.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(window->topmost());
  EXPECT_EQ(window->rect().left, 10);
  SetWindowPos(window, HWND_NOTOPMOST, 5, 6, 7, 8, 0);
  EXPECT_FALSE(window->topmost());
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  // Client coordinates start at 0, so right equals the width 7 and not the window's right edge, 5
  // + 7 = 12.
  EXPECT_EQ(client.right, 7);
  EXPECT_TRUE(SetForegroundWindow(window));
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  SetWindowLongPtr(window, GWLP_USERDATA, 42);
  EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 42);
  DestroyWindow(window);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

}  // namespace
}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
