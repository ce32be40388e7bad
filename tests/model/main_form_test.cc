// The form as built: the control table, the controls made from it, the references bound to them,
// the window and the dialogs.
#include "ui/model/main_form.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnbeck::model {
namespace {

// Answers every dialog from a script and records what it was asked.
class ScriptedDialogs : public DialogService {
 public:
  // One record per ShowMessage call, kept in call order so a test can check both the order and the
  // contents of the messages the form sent.
  struct Message {
    MessageKind kind;
    std::string title;
    std::string text;
  };

  // The reply is whatever answer_yes holds at the moment of the call, so a test sets answer_yes
  // before each ShowMessage to script yes or no.
  bool ShowMessage(MessageKind kind, const std::string& title, const std::string& text) override {
    messages.push_back({kind, title, text});
    return answer_yes;
  }
  // Records the folder the dialog was opened in, then returns file_result unchanged; once a test
  // resets file_result, the call returns an empty optional.
  std::optional<std::string> RunFileDialog(const std::string& initial_folder) override {
    file_dialog_folders.push_back(initial_folder);
    return file_result;
  }
  // Records nothing; only folder_result decides the outcome.
  std::optional<std::string> RunFolderDialog() override { return folder_result; }

  bool answer_yes = false;
  std::optional<std::string> file_result;
  std::optional<std::string> folder_result;
  std::vector<Message> messages;
  std::vector<std::string> file_dialog_folders;
};

// Counts control and window notifications separately, and copies the caption on each window
// notification so a test can see which caption the observer read last.
class CountingObserver : public ModelObserver {
 public:
  // Holds a reference, so the form must outlive this observer; in the fixture the form is a member
  // and the observer a local, which keeps that order.
  explicit CountingObserver(const MainForm& form) : form_(form) {}
  void ControlChanged(const Control&) override { ++control_changes; }
  void WindowChanged() override {
    ++window_changes;
    last_caption = form_.window.Caption();  // must not deadlock: reported outside the lock
  }
  int control_changes = 0;
  int window_changes = 0;
  std::string last_caption;

 private:
  const MainForm& form_;
};

// dialogs_ is declared before form_, so it is built first and already exists when form_ takes it;
// swapping the two members would hand the form an unbuilt service.
class MainFormTest : public ::testing::Test {
 protected:
  ScriptedDialogs dialogs_;
  MainForm form_{dialogs_};
};

// Walks the table once, in order, so a container is accepted only if it was declared as a panel or
// group box in an earlier row; a row naming a later container fails here.
TEST(ControlTableTest, NamesAreUniqueAndContainersAreEarlierPanelsOrGroupBoxes) {
  std::set<std::string_view> seen;
  std::set<std::string_view> containers;
  for (const ControlSpec& spec : ControlTable()) {
    SCOPED_TRACE(spec.name);
    EXPECT_TRUE(seen.insert(spec.name).second) << "name used twice";
    EXPECT_TRUE(spec.container.empty() || containers.count(spec.container) == 1)
        << "container " << spec.container << " is not an earlier panel or group box";
    if (spec.kind == ControlKind::kPanel || spec.kind == ControlKind::kGroupBox) {
      containers.insert(spec.name);
    }
  }
  // seen holds only distinct names, so this equals kControlCount only when the table has exactly
  // that many rows and no repeated name.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kControlCount));
}

TEST(ControlTableTest, SampleRowsHoldTheirKindPlaceAndCaption) {
  struct Row {
    std::string_view name;
    ControlKind kind;
    std::string_view container;
    int x, y, width, height;
    Dock dock;
    std::string_view caption;
  };
  // A sample, not the whole table; zero sizes appear together with docking, as in Pn_OptionsIn
  // with kFill or Pn_Author with kBottom and width 0.
  const Row rows[] = {
      {"F_Destination", ControlKind::kLabel, "", 0, 28, 49, 17, Dock::kNone, "Куда:"},
      {"F_Source", ControlKind::kLabel, "", 0, 4, 49, 17, Dock::kNone, "Откуда:"},
      {"Ed_Source", ControlKind::kEditBox, "", 56, 0, 415, 22, Dock::kNone, ""},
      {"BtStrt", ControlKind::kPushButton, "", 364, 254, 64, 22, Dock::kNone, "Пуск"},
      {"BtExit", ControlKind::kPushButton, "", 432, 254, 64, 22, Dock::kNone, "Выход"},
      {"Pn_File", ControlKind::kPanel, "", 0, 48, 497, 25, Dock::kNone, ""},
      {"V_JobPercent", ControlKind::kLabel, "Pn_Job", 0, 0, 41, 22, Dock::kRight, ""},
      {"PB_File", ControlKind::kProgressBar, "Pn_File", 0, 0, 449, 0, Dock::kLeft, ""},
      {"Pn_OptionsIn", ControlKind::kPanel, "Pn_Options", 0, 0, 0, 0, Dock::kFill, ""},
      {"CB_DelSuccessSession", ControlKind::kCheckBox, "Pn_OptionsIn", 5, 17, 241, 17, Dock::kNone,
       "Удалять завершенное задание"},
      {"CB_VerifyFiles", ControlKind::kCheckBox, "Pn_OptionsIn", 261, 0, 225, 17, Dock::kNone,
       "Проверять соответствие файлов"},
      {"Pn_Author", ControlKind::kPanel, "", 0, 0, 0, 23, Dock::kBottom, ""},
      {"F_Author", ControlKind::kLabel, "Pn_Author", 15, 2, 129, 17, Dock::kNone,
       "Tarnbeck team, 2001"},
      {"F_Es_Time", ControlKind::kLabel, "Pn_TimesIn", -3, 17, 105, 17, Dock::kNone,
       "Ожидаемое время:"},
      {"F_IsCopied", ControlKind::kLabel, "Pn_SizesIn", -4, 1, 90, 17, Dock::kNone,
       "Скопированно:"},
      {"V_TotalSize", ControlKind::kLabel, "Pn_SizesIn", 85, 17, 57, 17, Dock::kNone, ""},
      {"GB_Language", ControlKind::kGroupBox, "", 320, 194, 177, 57, Dock::kNone,
       " Язык - Language"},
      {"Cmb_Language", ControlKind::kDropDownList, "Pn_LanguageIn", 0, 0, 169, 22, Dock::kNone, ""},
      {"GB_Sound", ControlKind::kGroupBox, "", 0, 194, 313, 57, Dock::kNone,
       " Звуковое оповещение "},
      {"BtPlay", ControlKind::kPushButton, "Pn_SoundIn", 275, 0, 25, 22, Dock::kNone, ">"},
      {"BtSound", ControlKind::kPushButton, "Pn_SoundIn", 251, 0, 25, 22, Dock::kNone, "..."},
  };
  // A freshly built form, so Text() is checked against the caption before anything can change it.
  ScriptedDialogs dialogs;
  const MainForm form(dialogs);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Control* control = form.Find(row.name);
    ASSERT_NE(control, nullptr);
    const ControlSpec& spec = control->spec();
    EXPECT_EQ(spec.kind, row.kind);
    EXPECT_EQ(spec.container, row.container);
    // Comparing vectors reports all four numbers together when any one of them differs.
    EXPECT_EQ((std::vector<int>{spec.x, spec.y, spec.width, spec.height}),
              (std::vector<int>{row.x, row.y, row.width, row.height}));
    EXPECT_EQ(spec.dock, row.dock);
    EXPECT_EQ(spec.caption, row.caption);
    EXPECT_EQ(control->Text(), row.caption);
  }
}

TEST(ControlTableTest, StripsPercentagesAndAuthorStripCarryTheirSettings) {
  ScriptedDialogs dialogs;
  const MainForm form(dialogs);
  for (const Panel* strip : {&form.Pn_File, &form.Pn_Job}) {
    SCOPED_TRACE(strip->name());
    EXPECT_EQ(strip->spec().edge, Edge::kLowered);
    EXPECT_EQ(strip->spec().align, Align::kCenter);
    EXPECT_EQ(strip->spec().docking_gap, 0);
    // The bold strips take 0 for both font height and width, while the percent labels below are
    // not bold and use 4 and 4.
    EXPECT_TRUE((strip->spec().font.bold && strip->spec().font.height == 0 &&
                 strip->spec().font.width == 0));
  }
  for (const Label* percent : {&form.V_FilePercent, &form.V_JobPercent}) {
    SCOPED_TRACE(percent->name());
    const ControlSpec& spec = percent->spec();
    EXPECT_TRUE(spec.vertically_centred && spec.transparent);
    EXPECT_EQ(spec.align, Align::kCenter);
    EXPECT_TRUE((!spec.font.bold && spec.font.height == 4 && spec.font.width == 4));
  }
  EXPECT_EQ(form.F_Author.TextColour(), kBlue);
  EXPECT_EQ(form.F_Mail.TextColour(), kMagenta);
  EXPECT_TRUE(form.F_Mail.spec().hand_cursor);
  EXPECT_FALSE(form.F_Author.spec().hand_cursor);
  EXPECT_EQ(form.V_El_Time.TextColour(), kSystemColour);
  EXPECT_EQ(form.F_El_Time.spec().align, Align::kRight);
  EXPECT_EQ(form.Pn_SoundIn.spec().edge, Edge::kNone);
  EXPECT_EQ(form.Pn_TimesIn.spec().edge, Edge::kRaised);
  EXPECT_EQ(form.GB_Sound.spec().docking_gap, 2);
  EXPECT_EQ(form.GB_Language.spec().docking_gap, 2);
}

// Shows that Controls() follows the table row by row and that Find agrees with it.
TEST_F(MainFormTest, ControlsAreBuiltInTableOrder) {
  const auto controls = form_.Controls();
  ASSERT_EQ(controls.size(), static_cast<std::size_t>(kControlCount));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // Compares addresses, so each control must refer to its own table row rather than to a copy of
    // it.
    EXPECT_EQ(&controls[i]->spec(), &ControlTable()[i]) << "position " << i;
  }
  EXPECT_EQ(controls.front()->name(), "F_Destination");
  EXPECT_EQ(controls.back()->name(), "BtSound");
  EXPECT_EQ(form_.Find("Ed_Source"), controls[3]);
  EXPECT_EQ(form_.Find("NoSuchControl"), nullptr);
}

TEST_F(MainFormTest, BuiltStateIsTheTables) {
  int ticked = 0;
  for (const Control* control : form_.Controls()) {
    SCOPED_TRACE(control->name());
    EXPECT_EQ(control->Text(), control->spec().caption);
    // BtStrt is the only control built disabled; every other control starts enabled, and all of
    // them start visible.
    EXPECT_EQ(control->Enabled(), control->name() != "BtStrt");
    EXPECT_TRUE(control->Visible());
    // The dynamic_cast selects the check boxes, and the count below shows there are exactly four,
    // every one ticked at build.
    if (const auto* box = dynamic_cast<const CheckBox*>(control)) {
      EXPECT_TRUE(box->Ticked());
      ++ticked;
    }
  }
  EXPECT_EQ(ticked, 4);

  // Three entries, the last of them empty, with the first one selected.
  EXPECT_EQ(form_.Cmb_Language.Entries(), (std::vector<std::string>{"Русский", "English", ""}));
  EXPECT_EQ(form_.Cmb_Language.CurrentIndex(), 0);
  EXPECT_EQ(form_.Cmb_Language.CurrentText(), "Русский");

  for (const ProgressBar* bar : {&form_.PB_File, &form_.PB_Job}) {
    EXPECT_EQ(bar->Maximum(), 1000) << bar->name();
    EXPECT_EQ(bar->Position(), 0) << bar->name();
  }
  EXPECT_EQ(form_.Pn_File.Background(), kSystemColour);
  EXPECT_EQ(form_.window.Caption(), "Tarnbeck");
  EXPECT_EQ(form_.window.Focus(), "");
  EXPECT_EQ(form_.window.RepaintCount(), 0u);
  EXPECT_EQ(form_.window.CloseRequestCount(), 0u);
}

// The title is read from the window caption when the message is shown: the first message gets
// "Tarnbeck", and the second, sent after SetCaption, gets "50% file.bin".
TEST_F(MainFormTest, MessagesAreTitledWithTheCurrentCaption) {
  dialogs_.answer_yes = true;
  EXPECT_TRUE(form_.ShowMessage(MessageKind::kYesNo, "Continue?"));
  form_.window.SetCaption("50% file.bin");
  dialogs_.answer_yes = false;
  EXPECT_FALSE(form_.ShowMessage(MessageKind::kOwnedOk, "Disk full"));

  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::kYesNo);
  EXPECT_EQ(dialogs_.messages[0].title, "Tarnbeck");
  EXPECT_EQ(dialogs_.messages[0].text, "Continue?");
  EXPECT_EQ(dialogs_.messages[1].kind, MessageKind::kOwnedOk);
  EXPECT_EQ(dialogs_.messages[1].title, "50% file.bin");
  EXPECT_EQ(dialogs_.messages[1].text, "Disk full");
}

TEST_F(MainFormTest, DialogsRunThroughTheService) {
  // The result is a folder followed by two names, separated by \r; Run must pass it through
  // unchanged.
  dialogs_.file_result = "/data\rone.bin\rtwo.bin";
  form_.FileDialog.SetInitialFolder("/data");
  EXPECT_EQ(form_.FileDialog.InitialFolder(), "/data");
  EXPECT_EQ(form_.FileDialog.Run(), dialogs_.file_result);
  form_.FileDialog.SetInitialFolder("/music");
  dialogs_.file_result.reset();
  EXPECT_EQ(form_.FileDialog.Run(), std::nullopt);
  // Each Run passes the initial folder set at that time, so the second call uses "/music".
  EXPECT_EQ(dialogs_.file_dialog_folders, (std::vector<std::string>{"/data", "/music"}));

  dialogs_.folder_result = "/backup";
  EXPECT_EQ(form_.FolderDialog.Run(), "/backup");
  dialogs_.folder_result.reset();
  EXPECT_EQ(form_.FolderDialog.Run(), std::nullopt);
}

// Reported changes: two repaints, one close request, one caption change (setting the same caption
// again counts as no change) and one focus change, which makes 5.
TEST_F(MainFormTest, WindowCountsRepaintsAndCloseRequestsAndReportsThem) {
  CountingObserver observer(form_);
  form_.SetObserver(&observer);
  form_.window.Repaint();
  form_.window.Repaint();
  form_.window.RequestClose();
  form_.window.SetCaption("copying a.bin");
  form_.window.SetCaption("copying a.bin");  // no change
  form_.window.SetFocus("BtSource");
  // With no observer attached, the last Repaint still adds to RepaintCount, which reaches 3, but
  // it is not reported.
  form_.SetObserver(nullptr);
  form_.window.Repaint();  // no observer: counted, not reported

  EXPECT_EQ(form_.window.RepaintCount(), 3u);
  EXPECT_EQ(form_.window.CloseRequestCount(), 1u);
  EXPECT_EQ(form_.window.Focus(), "BtSource");
  EXPECT_EQ(observer.window_changes, 5);
  EXPECT_EQ(observer.last_caption, "copying a.bin");
  // None of these window calls reports a control change.
  EXPECT_EQ(observer.control_changes, 0);
}

}  // namespace
}  // namespace tarnbeck::model
