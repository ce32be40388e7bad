// The controls' behaviour: change handlers, the drop-down list, the bars' range, the observer and
// use from several threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gate.h"
#include "ui/model/main_form.h"

namespace tarnbeck::model {
namespace {

// Every message is answered false and every file or folder dialog returns no choice, so no test
// depends on a user's answer.
class NoDialogs : public DialogService {
 public:
  bool ShowMessage(MessageKind, const std::string&, const std::string&) override { return false; }
  std::optional<std::string> RunFileDialog(const std::string&) override { return std::nullopt; }
  std::optional<std::string> RunFolderDialog() override { return std::nullopt; }
};

// Records each report with the value it reads back from the control inside the report, which
// deadlocks if a control reports while it holds its lock.
class ReadingObserver : public ModelObserver {
 public:
  void ControlChanged(const Control& control) override {
    std::string value = control.Text();
    // A bar reports "position/maximum", a drop-down list its current text and a check box "ticked"
    // or "clear". Every other control reports its Text(), so a panel with empty text reports
    // "Pn_File=".
    if (const auto* bar = dynamic_cast<const ProgressBar*>(&control)) {
      value = std::to_string(bar->Position()) + "/" + std::to_string(bar->Maximum());
    } else if (const auto* list = dynamic_cast<const DropDownList*>(&control)) {
      value = list->CurrentText();
    } else if (const auto* box = dynamic_cast<const CheckBox*>(&control)) {
      value = box->Ticked() ? "ticked" : "clear";
    }
    reports.push_back(std::string(control.name()) + "=" + value);
  }
  void WindowChanged() override {}
  std::vector<std::string> reports;
};

// dialogs_ is declared before form_, so it is already constructed when form_ takes it, and each
// test starts from a freshly built form.
class ControlTest : public ::testing::Test {
 protected:
  NoDialogs dialogs_;
  MainForm form_{dialogs_};
};

// The checks run right after SetText returns, so they pass only if the handler has already run on
// this thread. That handler both reads the edit box and changes another control.
TEST_F(ControlTest, SourceHandlerRunsBeforeSetTextReturnsAndMayUseTheControls) {
  std::vector<std::string> seen;
  form_.Ed_Source.SetChangeHandler([this, &seen] {
    seen.push_back(form_.Ed_Source.Text());
    form_.BtStrt.SetEnabled(!form_.Ed_Source.Text().empty());
  });

  form_.Ed_Source.SetText("/data/a.bin");
  EXPECT_EQ(seen, std::vector<std::string>{"/data/a.bin"});
  EXPECT_TRUE(form_.BtStrt.Enabled());

  form_.Ed_Source.SetText("");
  EXPECT_EQ(seen, (std::vector<std::string>{"/data/a.bin", ""}));
  EXPECT_FALSE(form_.BtStrt.Enabled());
}

TEST_F(ControlTest, EditBoxHandlerRunsOnEachChangeOfTheText) {
  struct Step {
    const char* text;
    int runs_after;
  };
  // The handler runs only when the text really changes. Setting "" on an empty box, or "a" twice,
  // leaves the count where it was, so six sets give three runs.
  const Step steps[] = {{"", 0}, {"a", 1}, {"a", 1}, {"b", 2}, {"", 3}, {"", 3}};
  int runs = 0;
  form_.Ed_Sound.SetChangeHandler([&runs] { ++runs; });
  for (const Step& step : steps) {
    form_.Ed_Sound.SetText(step.text);
    EXPECT_EQ(runs, step.runs_after) << "after setting \"" << step.text << "\"";
  }
  EXPECT_EQ(form_.Ed_Destination.Text(), "");  // the other boxes are untouched
}

TEST_F(ControlTest, SettingTheLanguageIndexRaisesNoEventButPickingDoes) {
  std::vector<int> picked;
  form_.Cmb_Language.SetChangeHandler(
      [this, &picked] { picked.push_back(form_.Cmb_Language.CurrentIndex()); });

  // SetCurrentIndex changes the selection without calling the handler. Pick calls it every time,
  // even when the index is already 0, which is why picked ends as {0, 0}.
  form_.Cmb_Language.SetCurrentIndex(1);
  EXPECT_EQ(form_.Cmb_Language.CurrentText(), "English");
  EXPECT_TRUE(picked.empty());

  form_.Cmb_Language.Pick(0);
  form_.Cmb_Language.Pick(0);
  EXPECT_EQ(picked, (std::vector<int>{0, 0}));
  EXPECT_EQ(form_.Cmb_Language.CurrentText(), "Русский");
}

TEST_F(ControlTest, DisabledButtonSendsNoClick) {
  int clicks = 0;
  form_.BtStrt.SetClickHandler([this, &clicks] {
    ++clicks;
    // The handler runs outside the lock: it may change the control it belongs to.
    form_.BtStrt.SetEnabled(false);
  });

  ASSERT_FALSE(form_.BtStrt.Enabled());  // as built
  form_.BtStrt.Click();
  EXPECT_EQ(clicks, 0);

  form_.BtStrt.SetEnabled(true);
  // The handler disables the button during the first accepted click, so the next Click is refused
  // and the count stays at 1.
  form_.BtStrt.Click();
  EXPECT_EQ(clicks, 1);
  form_.BtStrt.Click();  // the first click disabled it
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlTest, LabelReportsClickMouseMoveAndLeaveToTheirOwnHandlers) {
  std::vector<std::string> events;
  form_.F_Mail.SetClickHandler([&events] { events.push_back("click"); });
  form_.F_Mail.SetMouseMoveHandler([&events] { events.push_back("move"); });
  form_.F_Mail.SetMouseLeaveHandler([&events] { events.push_back("leave"); });

  // Each of the three events goes only to its own handler, and the order in which they arrive is
  // kept.
  form_.F_Mail.MouseMove();
  form_.F_Mail.MouseMove();
  form_.F_Mail.Click();
  form_.F_Mail.MouseLeave();
  EXPECT_EQ(events, (std::vector<std::string>{"move", "move", "click", "leave"}));
}

TEST_F(ControlTest, CurrentTextOfEachIndex) {
  struct Case {
    int index;
    int held;
    const char* text;
  };
  // Indices 0 to 2 are held, but index 2 has no text. An index of 3 or -1 is stored as -1 with
  // empty text, and the later 2 shows that an out-of-range set does not block a valid one.
  const Case cases[] = {
      {0, 0, "Русский"}, {1, 1, "English"}, {2, 2, ""}, {3, -1, ""}, {-1, -1, ""}, {2, 2, ""},
  };
  for (const Case& c : cases) {
    form_.Cmb_Language.SetCurrentIndex(c.index);
    EXPECT_EQ(form_.Cmb_Language.CurrentIndex(), c.held) << "index " << c.index;
    EXPECT_EQ(form_.Cmb_Language.CurrentText(), c.text) << "index " << c.index;
  }
}

TEST_F(ControlTest, BarHoldsItsPositionWithinItsRange) {
  constexpr std::int64_t kBig = std::int64_t{1} << 40;  // a 1 TiB file counted in bytes
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t maximum;
    std::int64_t position;
    std::int64_t held_maximum;
    std::int64_t held_position;
  };
  // The position is clamped to [0, maximum], and a maximum below zero becomes 0. For example,
  // maximum -5 with position 7 is held as 0 and 0, and the lowest int64 position is held as 0.
  const Case cases[] = {
      {1000, 500, 1000, 500},
      {1000, 0, 1000, 0},
      {1000, 1000, 1000, 1000},
      {1000, 1001, 1000, 1000},
      {1000, -1, 1000, 0},
      {0, 7, 0, 0},
      {-5, 7, 0, 0},
      {kBig, kBig - 1, kBig, kBig - 1},
      {kMax, kMax, kMax, kMax},
      {10, std::numeric_limits<std::int64_t>::min(), 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "maximum " << c.maximum << ", position " << c.position);
    // The maximum is set before the position, so each case's position is clamped against that
    // case's own maximum and not the one left by the previous case.
    form_.PB_File.SetMaximum(c.maximum);
    form_.PB_File.SetPosition(c.position);
    EXPECT_EQ(form_.PB_File.Maximum(), c.held_maximum);
    EXPECT_EQ(form_.PB_File.Position(), c.held_position);
  }
}

TEST_F(ControlTest, SmallerMaximumPullsThePositionIn) {
  // 800 fits the bar's starting maximum (1000, as the observer test shows), so it is held.
  // Lowering the maximum to 500 pulls the position down to 500, and raising it again does not
  // bring 800 back.
  form_.PB_Job.SetPosition(800);
  form_.PB_Job.SetMaximum(500);
  EXPECT_EQ(form_.PB_Job.Position(), 500);
  form_.PB_Job.SetMaximum(2000);
  EXPECT_EQ(form_.PB_Job.Position(), 500);
  form_.PB_Job.SetMaximum(-1);
  EXPECT_EQ(form_.PB_Job.Maximum(), 0);
  EXPECT_EQ(form_.PB_Job.Position(), 0);
}

// Only a real change is reported, so each repeated value adds nothing. SetPosition(5000) is
// reported as the clamped "1000/1000", SetMaximum(100) as "100/100", and nothing is reported after
// the observer is removed.
TEST_F(ControlTest, ObserverIsToldOfRealChangesOutsideTheLock) {
  ReadingObserver observer;
  form_.SetObserver(&observer);
  form_.V_JobPercent.SetText("42%");
  form_.V_JobPercent.SetText("42%");  // the same: nothing to repaint
  form_.PB_Job.SetPosition(420);
  form_.PB_Job.SetPosition(420);
  form_.PB_Job.SetPosition(5000);
  form_.PB_Job.SetMaximum(100);
  form_.CB_VerifyFiles.SetTicked(false);
  form_.BtExit.SetEnabled(false);
  form_.PB_File.SetVisible(false);
  form_.F_Mail.SetTextColour(kRed);
  form_.Pn_File.SetBackground(kGreen);
  form_.Cmb_Language.SetCurrentIndex(1);
  form_.Ed_Source.SetText("/x");
  form_.SetObserver(nullptr);
  form_.V_JobPercent.SetText("43%");

  EXPECT_EQ(observer.reports, (std::vector<std::string>{
                                  "V_JobPercent=42%",
                                  "PB_Job=420/1000",
                                  "PB_Job=1000/1000",
                                  "PB_Job=100/100",
                                  "CB_VerifyFiles=clear",
                                  "BtExit=Выход",
                                  "PB_File=0/1000",
                                  "F_Mail=tarnbeck@example.org",
                                  "Pn_File=",
                                  "Cmb_Language=English",
                                  "Ed_Source=/x",
                              }));
  EXPECT_FALSE(form_.PB_File.Visible());
  EXPECT_EQ(form_.F_Mail.TextColour(), kRed);
  EXPECT_EQ(form_.Pn_File.Background(), kGreen);
}

// Each writer and each reader loop runs this many times in every WriteWhileReading pass.
constexpr int kRounds = 2000;

// Runs write(i) on one thread and read(i) on another, kRounds times each, at the same time.
// Each pair touches one control only, as the copy worker sets a bar that the window reads: under
// ThreadSanitizer a read or a write that skips the control's lock then has no order with the
// other thread at all and is reported.
void WriteWhileReading(const std::function<void(int)>& write,
                       const std::function<void(int)>& read) {
  // Both start together: the writer waits at the gate until the reader lets it go. (Not a
  // std::latch: its waits hang at random under Wine.)
  testing::Gate start;
  std::jthread writer([&] {
    start.Arrive();
    for (int i = 0; i < kRounds; ++i) write(i);
  });
  // The reader releases the writer even if the wait fails, so both loops still run. Each
  // std::jthread joins when the function ends, so the caller's checks see every write.
  std::jthread reader([&] {
    if (!start.WaitForArrival()) ADD_FAILURE() << "the writer never started";
    start.Release();
    for (int i = 0; i < kRounds; ++i) read(i);
  });
}

// Writes alternate between "/data/a.bin" and "" starting from an empty box, so each one is a
// change, and both the handler and the observer count kRounds. Both counters are touched only by
// the writer thread.
TEST_F(ControlTest, EditBoxIsSetOnOneThreadAndReadOnAnother) {
  class CountingObserver : public ModelObserver {
   public:
    void ControlChanged(const Control&) override { ++reports; }
    void WindowChanged() override {}
    int reports = 0;  // the writer's thread only
  } observer;
  form_.SetObserver(&observer);
  int handler_runs = 0;  // the handler runs on the thread that sets the text
  form_.Ed_Source.SetChangeHandler([&handler_runs] { ++handler_runs; });
  int bad_reads = 0;

  WriteWhileReading([this](int i) { form_.Ed_Source.SetText(i % 2 == 0 ? "/data/a.bin" : ""); },
                    [this, &bad_reads](int) {
                      const std::string text = form_.Ed_Source.Text();
                      if (text != "" && text != "/data/a.bin") ++bad_reads;
                    });
  form_.SetObserver(nullptr);

  EXPECT_EQ(bad_reads, 0);
  // Every SetText changed the text, so each was reported once and ran the handler once.
  EXPECT_EQ(handler_runs, kRounds);
  EXPECT_EQ(observer.reports, kRounds);
}

TEST_F(ControlTest, BarIsSetOnOneThreadAndReadOnAnother) {
  int bad_reads = 0;
  WriteWhileReading(
      [this](int i) {
        form_.PB_File.SetMaximum(i % 2 == 0 ? 1000 : 2000);
        // For i below 500 the position is negative and is clamped to 0, and the reader accepts any
        // value in [0, 2000] under either maximum. The last round, i = 1999, leaves maximum 2000
        // and position 1499.
        form_.PB_File.SetPosition(i - 500);
      },
      [this, &bad_reads](int) {
        const std::int64_t position = form_.PB_File.Position();
        if (position < 0 || position > 2000) ++bad_reads;
      });
  EXPECT_EQ(bad_reads, 0);
  EXPECT_EQ(form_.PB_File.Maximum(), 2000);
  EXPECT_EQ(form_.PB_File.Position(), kRounds - 1 - 500);
}

TEST_F(ControlTest, OtherControlsAreSetOnOneThreadAndReadOnAnother) {
  int bad_reads = 0;
  // The last write, i = 1999, sets 1999 % 100, which is "99%". Every text the writer sets ends in
  // '%', so a reader that sees anything else counts it as a bad read.
  WriteWhileReading([this](int i) { form_.V_JobPercent.SetText(std::to_string(i % 100) + "%"); },
                    [this, &bad_reads](int) {
                      const std::string percent = form_.V_JobPercent.Text();
                      if (!percent.empty() && percent.back() != '%') ++bad_reads;
                    });
  WriteWhileReading(
      [this](int i) { form_.F_Mail.SetTextColour(i % 2 == 0 ? Colour(kRed) : Colour(kMagenta)); },
      [this, &bad_reads](int) {
        if (!form_.F_Mail.TextColour().has_value()) ++bad_reads;
      });
  // The reader accepts either no colour or green; any other colour means a value was read
  // half-written.
  WriteWhileReading(
      [this](int i) { form_.Pn_File.SetBackground(i % 2 == 0 ? Colour(kGreen) : kSystemColour); },
      [this, &bad_reads](int) {
        const Colour colour = form_.Pn_File.Background();
        if (colour.has_value() && *colour != kGreen) ++bad_reads;
      });
  // Index 2 is held but has empty text, so the reader also accepts empty text. (kRounds - 1) % 3
  // is 1, so the final index is 1.
  WriteWhileReading([this](int i) { form_.Cmb_Language.SetCurrentIndex(i % 3); },
                    [this, &bad_reads](int) {
                      const std::string text = form_.Cmb_Language.CurrentText();
                      if (text != "Русский" && text != "English" && !text.empty()) ++bad_reads;
                      if (form_.Cmb_Language.CurrentIndex() > 2) ++bad_reads;
                    });
  WriteWhileReading(
      [this](int i) {
        // The last round, i = 1999, is odd, so every flag ends true. The same parity decides the
        // final caption, "Tarnbeck".
        form_.CB_ExitOnEnd.SetTicked(i % 2 != 0);
        form_.BtExit.SetEnabled(i % 2 != 0);
        form_.PB_Job.SetVisible(i % 2 != 0);
      },
      [this](int) {
        // Either value is right: these reads are there for the race detector.
        (void)form_.CB_ExitOnEnd.Ticked();
        (void)form_.BtExit.Enabled();
        (void)form_.PB_Job.Visible();
      });
  WriteWhileReading([this](int i) { form_.window.SetCaption(i % 2 == 0 ? "a.bin" : "Tarnbeck"); },
                    [this, &bad_reads](int) {
                      if (form_.window.Caption().empty()) ++bad_reads;
                    });
  EXPECT_EQ(bad_reads, 0);
  EXPECT_EQ(form_.V_JobPercent.Text(), "99%");
  EXPECT_EQ(form_.F_Mail.TextColour(), kMagenta);
  EXPECT_EQ(form_.Cmb_Language.CurrentIndex(), (kRounds - 1) % 3);
  EXPECT_TRUE(form_.CB_ExitOnEnd.Ticked());
  EXPECT_EQ(form_.window.Caption(), "Tarnbeck");
}

}  // namespace
}  // namespace tarnbeck::model
