// The job as the window shows it, over the real engine and real files: the buttons, captions,
// strip, bars, value labels, message boxes and the sound; Start, Stop and a close while a job runs.
#include "ui/job_presenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/display_format.h"
#include "engine/source_list.h"
#include "platform/file_system.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"
#include "ui/build.h"

namespace tarnbeck::testing {
namespace {

// Records every window caption.
class CaptionRecorder final : public model::ModelObserver {
 public:
  explicit CaptionRecorder(const model::Window& window) : window_(window) {}
  void ControlChanged(const model::Control&) override {}
  void WindowChanged() override {
    std::lock_guard lock(mu_);
    const std::string caption = window_.Caption();
    if (captions_.empty() || captions_.back() != caption) captions_.push_back(caption);
  }
  std::vector<std::string> captions() const {
    std::lock_guard lock(mu_);
    return captions_;
  }

 private:
  const model::Window& window_;
  mutable std::mutex mu_;
  std::vector<std::string> captions_;
};

class JobPresenterTest : public UiTest {
 protected:
  JobPresenterTest() : from(MakeFolder("from")), to(MakeFolder("to")) {
    form.CB_DelSuccessSession.SetTicked(false);
    form.CB_ExitOnEnd.SetTicked(false);
    form.Ed_Destination.SetText(to);
  }
  // The job ends while the gates and counters its hooks use are still there.
  ~JobPresenterTest() override {
    long_sound.Release();
    gate.Release();
    job.StopQuietly();
    EXPECT_TRUE(job.WaitForJobEnd(60'000)) << "a job did not end";
    job.WaitForSoundAside();
  }

  std::string Source(const std::string& name, std::int64_t size, std::uint32_t seed = 7) {
    const std::string path = NativePath(from + "/" + name);
    WriteRandomFile(path, size, seed);
    return path;
  }
  std::string Dest(const std::string& name) const { return NativePath(to + "/" + name); }

  void SetSingleSource(const std::string& path) {
    app.sources.Set(path, 1);
    form.Ed_Source.SetText(path);
  }
  void SetSources(const std::vector<std::string>& names) {
    std::string list = NativePath(from + "/");
    for (const std::string& name : names) list += engine::kCR + name;
    const int count = engine::CountSourceItems(list);
    app.sources.Set(list, count);
    form.Ed_Source.SetText(engine::FormatSourceBox(list, count));
  }

  // Clicks Start and waits until the job has ended and its end is shown.
  void RunJob() {
    job.StartStopClick();
    WaitForJobEnd();
  }

  // The worker waits at `gate` before transfer `block` (counted over the whole job).
  void HoldWorkerAtBlock(int block) {
    files.before_block = [this, block] {
      if (blocks++ == block) gate.Arrive();
    };
  }

  std::string from;
  std::string to;
  std::atomic<int> blocks{0};
  Gate long_sound;
};

TEST_F(JobPresenterTest, TheButtonsAreBusyDuringTheJobAndFreeAfterIt) {
  const std::string source = Source("a.bin", 3 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);  // any existing file: the sound plays
  std::atomic<bool> busy_seen{false};
  files.before_block = [&] {
    busy_seen = !form.BtExit.Enabled() && !form.BtSource.Enabled() &&
                !form.BtDestination.Enabled() && form.BtStrt.Text() == "Stop" &&
                form.PB_File.Visible() && form.PB_Job.Visible() &&
                form.window.Caption() == "Tarnbeck - " + source;
  };
  RunJob();
  EXPECT_TRUE(busy_seen);
  EXPECT_TRUE(SameContents(source, Dest("a.bin")));
  EXPECT_TRUE(form.BtExit.Enabled());
  EXPECT_TRUE(form.BtSource.Enabled());
  EXPECT_TRUE(form.BtDestination.Enabled());
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_FALSE(job.JobActive());
  EXPECT_EQ(form.window.Caption(), "Tarnbeck");
  EXPECT_EQ(form.Pn_File.Text(), "Copied");
  EXPECT_EQ(form.Pn_File.Background(), model::Colour(model::kGreen));
  EXPECT_EQ(form.V_FilePercent.Text(), "");
  EXPECT_EQ(form.V_JobPercent.Text(), "");
  EXPECT_FALSE(form.PB_File.Visible());
  EXPECT_FALSE(form.PB_Job.Visible());
  // Totals of a one-file job are the file's.
  EXPECT_EQ(form.V_TotalSize.Text(), "  3.0 Mb");
  EXPECT_EQ(form.V_IsCopied.Text(), "  3.0 Mb");
  EXPECT_EQ(sound.plays(), 1);
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(JobPresenterTest, AJobOfSeveralFilesGoesOnPastAFileThatCannotBeCopied) {
  const std::string one = Source("one.bin", 70'000, 1);
  const std::string three = Source("three.bin", 80'000, 3);
  SetSources({"one.bin", "missing.bin", "three.bin"});
  CaptionRecorder captions(form.window);
  form.SetObserver(&captions);
  RunJob();
  form.SetObserver(nullptr);

  EXPECT_TRUE(SameContents(one, Dest("one.bin")));
  EXPECT_TRUE(SameContents(three, Dest("three.bin")));
  ASSERT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"The open error of a source file\r" +
                                                             NativePath(from + "/missing.bin") +
                                                             "\rNo such file or folder"});
  EXPECT_EQ(dialogs.Messages().front().kind, model::MessageKind::kOwnedOk);
  EXPECT_EQ(captions.captions(),
            (std::vector<std::string>{"Tarnbeck - " + one, "Tarnbeck",
                                      "Tarnbeck - " + NativePath(from + "/missing.bin"), "Tarnbeck",
                                      "Tarnbeck - " + three, "Tarnbeck"}));
  // The last file ended complete: the job's success text; totals are the job's.
  EXPECT_EQ(form.Pn_File.Text(), "Copied");
  EXPECT_EQ(form.V_TotalSize.Text(), "146.5 kb");
  EXPECT_EQ(form.V_IsCopied.Text(), "146.5 kb");
  EXPECT_EQ(sound.plays(), 0) << "no sound file named";
}

// The box of a missing source: the message, the name and the cause.
std::string OpenErrorMessage(const std::string& source) {
  return "The open error of a source file\r" + source + "\rNo such file or folder";
}

// The job's first file that is not copied has its box at once, as ever; the job's later ones are
// gathered into one box shown at its end, whatever their number: a job of 200 missing sources
// asks two answers, not 200.
TEST_F(JobPresenterTest, AfterAJobsFirstBoxItsOtherFailuresAreGatheredIntoOneBoxAtItsEnd) {
  const std::string good = Source("good.bin", 70'000);
  struct Case {
    const char* what;
    int missing;
    std::vector<std::string> boxes;
  };
  const auto missing = [this](int i) {
    return OpenErrorMessage(NativePath(from + "/m" + std::to_string(i)));
  };
  const Case cases[] = {
      {"one missing", 1, {missing(0)}},
      {"two missing", 2, {missing(0), "More files not copied: 1\r\r" + missing(1)}},
      {"200 missing",
       200,
       {missing(0), "More files not copied: 199\r\r" + missing(1) + "\r\r" + missing(2) + "\r\r" +
                        missing(3) + "\r\r" + missing(4) + "\r\r" + missing(5) + "\r\r..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (int i = 0; i < c.missing; ++i) names.push_back("m" + std::to_string(i));
    names.push_back("good.bin");
    SetSources(names);
    std::filesystem::remove(Dest("good.bin"));
    const std::size_t shown_before = dialogs.Messages().size();

    RunJob();

    const std::vector<ShownMessage> all = dialogs.Messages();
    const std::vector<ShownMessage> shown(all.begin() + static_cast<std::ptrdiff_t>(shown_before),
                                          all.end());
    std::vector<std::string> shown_texts;
    for (const ShownMessage& message : shown) {
      shown_texts.push_back(message.text);
      EXPECT_EQ(message.kind, model::MessageKind::kOwnedOk);
      EXPECT_EQ(message.title, "Tarnbeck");
    }
    EXPECT_EQ(shown_texts, c.boxes);
    EXPECT_TRUE(SameContents(good, Dest("good.bin")));
    EXPECT_EQ(form.Pn_File.Text(), "Copied") << "the last file ended complete";
    EXPECT_FALSE(job.JobActive());
  }
}

// The gathered box comes at the end of a stopped job too, but not when the window is closing.
TEST_F(JobPresenterTest, TheGatheredBoxIsNotShownWhenTheWindowCloses) {
  const std::string big = Source("big.bin", 8 << 20);
  SetSources({"m0", "m1", "m2", "big.bin"});
  struct Case {
    const char* what;
    bool close;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"stopped",
       false,
       {OpenErrorMessage(NativePath(from + "/m0")),
        "More files not copied: 2\r\r" + OpenErrorMessage(NativePath(from + "/m1")) + "\r\r" +
            OpenErrorMessage(NativePath(from + "/m2"))}},
      {"closed", true, {OpenErrorMessage(NativePath(from + "/m0"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Dest("big.bin"));
    gate.Reset();
    blocks = 0;
    HoldWorkerAtBlock(1);
    const std::size_t shown_before = dialogs.Messages().size();
    job.StartStopClick();
    ASSERT_TRUE(gate.WaitForArrival());
    if (c.close) {
      EXPECT_FALSE(ui::CloseMainWindow(ui));
    } else {
      job.StartStopClick();  // Stop
    }
    gate.Release();
    WaitForJobEnd();
    job.WaitForSoundAside();

    const std::vector<std::string> all = dialogs.MessageTexts();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shown_before),
                                       all.end()),
              c.boxes);
    EXPECT_TRUE(IsPrefixOf(Dest("big.bin"), big));
    EXPECT_LT(FileSize(Dest("big.bin")), 8 << 20);
    EXPECT_EQ(form.window.CloseRequestCount(), c.close ? 1u : 0u);
  }
}

// Each file that is not copied gets its box, titled with the window's caption, and the abort
// text; the destination is left as it was. A destination found already complete has its box too,
// but it is complete: the success text on green.
TEST_F(JobPresenterTest, AFileThatIsNotCopiedIsReportedInItsBox) {
  struct Case {
    const char* what;
    std::string destination_bytes;  // "" with `no_destination`: none
    bool no_destination;
    std::string message;
    bool complete;
  };
  const std::string source = Source("a.bin", 1000);
  const std::string head = ReadFile(source);
  const Case cases[] = {
      {"already complete", head, false,
       "Files " + source + "\rand " + Dest("a.bin") + "\rcompletely coincide", true},
      {"larger destination", head + "more", false,
       "File " + source + "\ris less than " + Dest("a.bin"), false},
      {"other bytes", std::string(1000, 'x'), false,
       "Files " + source + "\rand " + Dest("a.bin") + "\rdo not coincide on kept in repair", false},
  };
  SetSingleSource(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Dest("a.bin"), c.destination_bytes);
    const std::size_t shown = dialogs.Messages().size();
    RunJob();
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_EQ(dialogs.Messages().back().text, c.message);
    EXPECT_EQ(dialogs.Messages().back().title, "Tarnbeck");
    EXPECT_EQ(form.Pn_File.Text(), c.complete ? "Copied" : "Not copied");
    EXPECT_EQ(form.Pn_File.Background(), model::Colour(c.complete ? model::kGreen : model::kRed));
    EXPECT_EQ(ReadFile(Dest("a.bin")), c.destination_bytes);
  }
}

// Each job begins with empty figures: one that ends within its first second (no refresh of the
// times and speeds) or fails shows none of an earlier job's beside its own amounts.
TEST_F(JobPresenterTest, EachJobStartsWithCleanFigures) {
  struct Case {
    const char* what;
    std::vector<std::string> sources;  // names under `from`; "missing" has no file
  };
  Source("quick.bin", 5000);
  const Case cases[] = {
      {"a copy within a second", {"quick.bin"}},
      {"a missing source", {"missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Dest("quick.bin"));
    for (model::Label* label : {&form.V_El_Time, &form.V_Es_Time, &form.V_CurrentSpeed,
                                &form.V_AverSpeed, &form.V_IsCopied, &form.V_TotalSize}) {
      label->SetText("9:99:99 old");
    }
    SetSingleSource(NativePath(from + "/" + c.sources.front()));
    RunJob();
    // Empty, or (on a machine so slow that the job outlived a second) this job's own.
    for (const model::Label* label :
         {&form.V_El_Time, &form.V_Es_Time, &form.V_CurrentSpeed, &form.V_AverSpeed}) {
      EXPECT_NE(label->Text(), "9:99:99 old") << label->name();
    }
    // The amounts are this job's own.
    const bool copied = c.sources.front() != "missing";
    EXPECT_EQ(form.V_TotalSize.Text(), copied ? "  4.9 kb" : "  0.0 b");
    EXPECT_EQ(form.V_IsCopied.Text(), copied ? "  4.9 kb" : "  0.0 b");
  }
}

// An empty destination box names no folder: nothing is offered for creation and nothing starts; a
// box says to choose one.
TEST_F(JobPresenterTest, AnEmptyDestinationBoxAsksNothingAndStartsNothing) {
  SetSingleSource(Source("a.bin", 1000));
  form.Ed_Destination.SetText("");
  job.StartStopClick();
  EXPECT_FALSE(job.JobActive());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages().front().kind, model::MessageKind::kOwnedOk);
  EXPECT_EQ(dialogs.Messages().front().text, "Choose the destination folder");
  EXPECT_TRUE(std::filesystem::is_empty(to));
}

// Enter in a box starts the job when none runs and Start is on; it never stops one.
TEST_F(JobPresenterTest, EnterStartsAJobButNeverStopsOne) {
  const std::string source = Source("a.bin", 8 << 20);
  form.Ed_Source.SetEnterHandler([this] { job.StartIfIdle(); });
  SetSingleSource(source);
  form.BtStrt.SetEnabled(false);  // Start is off: Enter starts nothing
  form.Ed_Source.Enter();
  EXPECT_FALSE(job.JobActive());
  form.BtStrt.SetEnabled(true);
  HoldWorkerAtBlock(1);
  form.Ed_Source.Enter();
  ASSERT_TRUE(gate.WaitForArrival());
  form.Ed_Source.Enter();  // while it runs
  EXPECT_TRUE(job.JobActive());
  EXPECT_EQ(form.BtStrt.Text(), "Stop");
  gate.Release();
  WaitForJobEnd();
  EXPECT_TRUE(SameContents(source, Dest("a.bin"))) << "the job was stopped";
}

TEST_F(JobPresenterTest, ACompletedOneFileJobIsForgottenWhenAskedAndALargerOneNever) {
  form.CB_DelSuccessSession.SetTicked(true);
  SetSingleSource(Source("a.bin", 3000));
  RunJob();
  EXPECT_EQ(form.Ed_Source.Text(), "");
  EXPECT_EQ(form.Ed_Destination.Text(), "");
  EXPECT_EQ(app.sources.Get().text, "");

  form.Ed_Destination.SetText(to);
  Source("one.bin", 10);
  Source("two.bin", 20);
  SetSources({"one.bin", "two.bin"});
  const std::string box = form.Ed_Source.Text();
  RunJob();
  EXPECT_EQ(form.Ed_Source.Text(), box);
  EXPECT_EQ(form.Ed_Destination.Text(), to);
}

TEST_F(JobPresenterTest, ExitOnEndClosesTheWindowOnlyAfterACompleteLastFileAndItsSound) {
  form.CB_ExitOnEnd.SetTicked(true);
  form.Ed_Sound.SetText(Source("ding.wav", 10));
  SetSingleSource(Source("a.bin", 1000));
  RunJob();
  EXPECT_EQ(form.window.CloseRequestCount(), 1u);
  EXPECT_EQ(sound.plays(), 1);

  WriteFile(Dest("b.bin"), "other bytes");
  SetSingleSource(Source("b.bin", 1000));
  RunJob();
  EXPECT_EQ(form.window.CloseRequestCount(), 1u) << "closed after a file that was not copied";
  EXPECT_EQ(sound.plays(), 2);
}

TEST_F(JobPresenterTest, TheFreeSpaceBoxIsShownOncePerFile) {
  // A volume with no byte free: the file is refused, and the box is not repeated at the job's end.
  files.free_space = 0;
  SetSingleSource(Source("a.bin", 1000));
  RunJob();
  EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"Not free space on destination disk"});
  EXPECT_FALSE(std::filesystem::exists(Dest("a.bin")));
}

TEST_F(JobPresenterTest, AMissingDestinationFolderIsOfferedForCreation) {
  SetSingleSource(Source("a.bin", 1000));
  const std::string file_in_the_way = Source("file", 1);
  struct Case {
    const char* what;
    std::string folder;
    bool yes;
    bool starts;
    std::vector<std::string> messages;
  };
  const std::string fresh = dir.Path("new");
  const Case cases[] = {
      {"answered No",
       dir.Path("no"),
       false,
       false,
       {"Destination directory\r" + dir.Path("no") + "\rnot exist. Create it?"}},
      {"parent missing",
       dir.Path(NativePath("no/new")),
       true,
       false,
       {"Destination directory\r" + dir.Path(NativePath("no/new")) + "\rnot exist. Create it?",
        "Cannot create directory\r" + dir.Path(NativePath("no/new"))}},
      {"a file of that name",
       file_in_the_way,
       true,
       false,
       {"Destination directory\r" + file_in_the_way + "\rnot exist. Create it?",
        "Cannot create directory\r" + file_in_the_way}},
      {"answered Yes",
       fresh,
       true,
       true,
       {"Destination directory\r" + fresh + "\rnot exist. Create it?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form.Ed_Destination.SetText(c.folder);
    dialogs.answer_yes = c.yes;
    const std::size_t shown = dialogs.Messages().size();
    job.StartStopClick();
    WaitForJobEnd();
    EXPECT_EQ(std::filesystem::exists(FsPath(NativePath(c.folder + "/a.bin"))), c.starts);
    const std::vector<std::string> all = dialogs.MessageTexts();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end()),
              c.messages);
    EXPECT_EQ(dialogs.Messages()[shown].kind, model::MessageKind::kYesNo);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("no")));
  EXPECT_TRUE(SameContents(NativePath(from + "/a.bin"), NativePath(fresh + "/a.bin")));
}

TEST_F(JobPresenterTest, StopAnswersAtOnceAndFinishesTheFileWhenTheJobHasEnded) {
  const std::string source = Source("a.bin", 16 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);  // any existing file: the sound plays
  HoldWorkerAtBlock(3);
  job.StartStopClick();
  ASSERT_TRUE(gate.WaitForArrival());

  job.StartStopClick();  // Stop: the worker is still held, and the click returns
  EXPECT_TRUE(job.JobActive());
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_TRUE(form.BtExit.Enabled());
  EXPECT_TRUE(form.BtSource.Enabled());
  job.StartStopClick();  // a second click while the stop ends: nothing
  gate.Release();
  WaitForJobEnd();
  job.WaitForSoundAside();

  EXPECT_FALSE(job.JobActive());
  EXPECT_EQ(form.Pn_File.Text(), "Not copied");
  EXPECT_EQ(form.Pn_File.Background(), model::Colour(model::kRed));
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_FALSE(form.PB_File.Visible());
  EXPECT_EQ(form.window.Caption(), "Tarnbeck");
  EXPECT_EQ(sound.plays(), 1);
  EXPECT_TRUE(dialogs.Messages().empty()) << "the second click started or asked something";
  EXPECT_EQ(FileSize(Dest("a.bin")), 4 << 20) << "the transfer under way ends, no further one";
  EXPECT_TRUE(IsPrefixOf(Dest("a.bin"), source));

  files.before_block = nullptr;
  RunJob();
  EXPECT_TRUE(SameContents(source, Dest("a.bin")));
  EXPECT_EQ(sound.plays(), 2);
}

// A call on the file that does not return (a share whose server stopped answering holds it until
// its connection gives up) is shown as a wait for the answer once it has hung for five seconds;
// the strip is the file's bar again once the file moves, and the copy ends as ever.
TEST_F(JobPresenterTest, ACallThatHangsIsShownAsAWaitForTheAnswerUntilTheFileMoves) {
  texts.Set(settings::LanguageText::F_WaitAnswer, "Waiting for the share to answer");
  const std::string source = Source("a.bin", 16 << 20);
  SetSingleSource(source);
  HoldWorkerAtBlock(3);
  job.StartStopClick();
  ASSERT_TRUE(gate.WaitForArrival());
  const auto until = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return done();
  };
  // The window has seen the file stand where it hangs (the percentage comes last).
  const std::string percent = engine::PercentText(3 << 20, 16 << 20);
  ASSERT_TRUE(until([&] { return form.V_FilePercent.Text() == percent; }));
  EXPECT_EQ(form.Pn_File.Text(), "");
  clock.Advance(6000);
  ASSERT_TRUE(until([&] { return form.Pn_File.Background() == model::Colour(model::kYellow); }));
  EXPECT_EQ(form.Pn_File.Text(), "Waiting for the share to answer");
  EXPECT_FALSE(form.PB_File.Visible());
  EXPECT_EQ(form.V_FilePercent.Text(), "");

  gate.Release();
  WaitForJobEnd();
  EXPECT_EQ(form.Pn_File.Text(), "Copied");
  EXPECT_EQ(form.Pn_File.Background(), model::Colour(model::kGreen));
  EXPECT_TRUE(SameContents(source, Dest("a.bin")));
}

// A close while a job runs stops it and comes again once the job has ended; nothing plays.
TEST_F(JobPresenterTest, ACloseWhileAJobRunsWaitsForItsEnd) {
  const std::string source = Source("a.bin", 16 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);
  HoldWorkerAtBlock(2);
  job.StartStopClick();
  ASSERT_TRUE(gate.WaitForArrival());

  EXPECT_FALSE(ui::CloseMainWindow(ui)) << "closed while the job runs";
  EXPECT_EQ(form.window.CloseRequestCount(), 0u);
  gate.Release();
  WaitForJobEnd();
  EXPECT_EQ(form.window.CloseRequestCount(), 1u) << "the close was not asked for again";
  EXPECT_TRUE(ui::CloseMainWindow(ui));
  EXPECT_TRUE(std::filesystem::exists(app.settings_path));
  job.WaitForSoundAside();
  EXPECT_EQ(sound.plays(), 0);
  EXPECT_TRUE(IsPrefixOf(Dest("a.bin"), source));
  EXPECT_LT(FileSize(Dest("a.bin")), 16 << 20);
}

// The sound of a Stop plays aside: the window's thread goes on at once, and a second sound is not
// begun while the first still plays.
TEST_F(JobPresenterTest, StopDoesNotWaitForItsSound) {
  const std::string source = Source("a.bin", 8 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);
  HoldWorkerAtBlock(2);
  sound.hold = &long_sound;
  job.StartStopClick();
  ASSERT_TRUE(gate.WaitForArrival());
  job.StartStopClick();  // Stop
  gate.Release();
  WaitForJobEnd();
  ASSERT_TRUE(long_sound.WaitForArrival());
  job.PlaySoundAside();  // the play button meanwhile
  long_sound.Release();
  job.WaitForSoundAside();
  EXPECT_EQ(sound.plays(), 1);
}

TEST_F(JobPresenterTest, StoppingAtRandomMomentsNeverHangsNorDamagesTheDestination) {
  const std::string source = Source("a.bin", 32 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> spins(0, 40'000);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(Dest("a.bin"));
    const int plays_before = sound.plays();
    job.StartStopClick();
    for (int i = spins(random); i > 0; --i) std::this_thread::yield();
    job.StartStopClick();  // Stop, or, when the job had already ended, the next job
    WaitForJobEnd();
    job.WaitForSoundAside();

    EXPECT_FALSE(job.JobActive());
    EXPECT_EQ(form.BtStrt.Text(), "Start");
    EXPECT_TRUE(form.BtExit.Enabled());
    // Stopped before its destination was created, or a prefix of the source, or complete.
    if (std::filesystem::exists(Dest("a.bin"))) {
      EXPECT_TRUE(IsPrefixOf(Dest("a.bin"), source));
      // Nothing holds the destination any more.
      EXPECT_TRUE(platform::SystemFileSystem().OpenDestination(Dest("a.bin")).ok());
    }
    if (form.Pn_File.Text() == "Copied") {
      EXPECT_TRUE(SameContents(source, Dest("a.bin")));
    }
    EXPECT_GE(sound.plays(), plays_before + 1) << "the sound plays once a job, by Stop or its end";
    EXPECT_LE(sound.plays(), plays_before + 2);
  }
}

// A click during the end sound of a job starts the next one at once; the engine begins it once the
// first job's thread has returned, so two jobs never copy at the same time, and the window's
// thread never waits.
TEST_F(JobPresenterTest, AStartDuringTheLastJobsSoundBeginsTheNextJobAfterIt) {
  form.Ed_Sound.SetText(Source("ding.wav", 10));
  const std::string source = Source("a.bin", 4 << 20);
  SetSingleSource(source);
  sound.hold = &long_sound;
  files.before_block = [this] { ++blocks; };
  job.StartStopClick();
  ASSERT_TRUE(long_sound.WaitForArrival());
  EXPECT_FALSE(job.JobActive()) << "a click now starts the next job";
  std::filesystem::remove(Dest("a.bin"));
  const int blocks_before = blocks;
  job.StartStopClick();  // returns while the first job's sound still plays
  EXPECT_TRUE(job.JobActive());
  EXPECT_EQ(blocks, blocks_before) << "two jobs copied at once";
  sound.hold = nullptr;
  long_sound.Release();
  WaitForJobEnd();
  EXPECT_TRUE(SameContents(source, Dest("a.bin")));
  EXPECT_EQ(sound.plays(), 2);
}

}  // namespace
}  // namespace tarnbeck::testing
