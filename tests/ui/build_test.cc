// The window as built: every event reaches its handler, start-up has run, a job runs from the
// buttons, and the close saves the settings.
#include "ui/build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/source_list.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"

namespace tarnbeck::testing {
namespace {

// Each test builds the window itself, so that a test can set the command line first.
class BuildTest : public UiTest {
 protected:
  // `parameters` stand for the command line, which start-up reads as the source (see the second
  // test).
  void Build(const std::vector<std::string>& parameters = {}) {
    ui::BuildMainWindow(ui, parameters);
  }
};

TEST_F(BuildTest, StartIsDisabledAndIgnoresClicksWithNoSource) {
  Build();
  // There is no source at start, so Start is disabled, and a click on it regardless starts nothing
  // and shows no message.
  EXPECT_FALSE(form.BtStrt.Enabled());
  form.BtStrt.Click();
  EXPECT_FALSE(job.JobActive());
  EXPECT_FALSE(job.engine().Running());
  EXPECT_TRUE(dialogs.Messages().empty());
  // StartUp has run.
  EXPECT_EQ(form.window.Focus(), "BtSource");
  EXPECT_FALSE(form.PB_File.Visible());
}

TEST_F(BuildTest, StartUpTakesTheCommandLineSourceThroughTheSourceHandler) {
  const std::string a = MakeFile("a.txt");
  // A file named on the command line fills the source box and enables Start.
  Build({a});
  EXPECT_EQ(form.Ed_Source.Text(), a);
  EXPECT_TRUE(form.BtStrt.Enabled());
}

TEST_F(BuildTest, ButtonsChooseSourceAndDestinationAndStartCopiesTheFile) {
  Build();
  // Unticked, so the end of the job neither asks for the close nor clears the source, unlike the
  // next test.
  form.CB_ExitOnEnd.SetTicked(false);
  form.CB_DelSuccessSession.SetTicked(false);
  const std::string from = MakeFolder("from");
  const std::string to = MakeFolder("to");
  // 3 * 65536 + 17 bytes is not a whole number of 64 KiB units, so the last part is short.
  const std::string a = MakeFile("from/a.bin", 3 * 65536 + 17);
  const std::string b = MakeFile("from/b.bin", 1000);
  // A multiple selection comes as one answer: the folder, then each name, separated by
  // engine::kCR.
  dialogs.file_answers = {from + engine::kCR + "a.bin" + engine::kCR + "b.bin"};
  dialogs.folder_answers = {to};

  form.BtSource.Click();
  form.BtDestination.Click();
  ASSERT_EQ(form.Ed_Destination.Text(), to);
  ASSERT_TRUE(form.BtStrt.Enabled());
  form.BtStrt.Click();
  WaitForJobEnd();

  EXPECT_TRUE(SameContents(a, NativePath(to + "/a.bin")));
  EXPECT_TRUE(SameContents(b, NativePath(to + "/b.bin")));
  EXPECT_EQ(form.Pn_File.Text(), "Copied");
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(BuildTest, EndOfASingleFileJobClearsTheSourceAndDisablesStart) {
  Build();
  const std::string a = MakeFile("a.bin", 70'000);
  const std::string to = MakeFolder("to");
  form.Ed_Source.Type(a);  // typing makes the list the box's text
  form.Ed_Destination.SetText(to);
  ASSERT_TRUE(form.BtStrt.Enabled());

  form.BtStrt.Click();
  WaitForJobEnd();

  EXPECT_TRUE(SameContents(a, NativePath(to + "/a.bin")));
  // Deleting the finished job empties the box, whose change handler disables Start; exit on end
  // asks for the close.
  EXPECT_EQ(form.Ed_Source.Text(), "");
  EXPECT_FALSE(form.BtStrt.Enabled());
  // Exit on end was not unticked in this test, unlike the one above.
  EXPECT_EQ(form.window.CloseRequestCount(), 1u);
}

TEST_F(BuildTest, EveryOtherEventReachesItsHandler) {
  Build();
  const std::string ding = MakeFile("sounds/ding.wav");
  const std::string to = MakeFolder("to");
  dialogs.file_answers = {ding};
  dialogs.folder_answers = {to};

  form.BtSound.Click();
  EXPECT_EQ(form.Ed_Sound.Text(), ding);
  EXPECT_TRUE(form.BtPlay.Enabled());
  form.BtPlay.Click();
  job.WaitForSoundAside();  // the sound plays aside
  EXPECT_EQ(sound.Played(), std::vector<std::string>{ding});
  form.BtDestination.Click();
  EXPECT_EQ(form.Ed_Destination.Text(), to);

  // Entry 1 of the language box is English.
  form.Cmb_Language.Pick(1);
  EXPECT_EQ(app.CurrentLanguage, "English");

  form.F_Mail.MouseMove();
  EXPECT_EQ(form.F_Mail.TextColour(), model::kRed);
  form.F_Mail.MouseLeave();
  EXPECT_EQ(form.F_Mail.TextColour(), model::kMagenta);
  form.F_Mail.Click();
  EXPECT_EQ(opened_urls, std::vector<std::string>{"mailto:tarnbeck@example.org"});

  // No close was asked before the exit button, so the count of 1 below is the button's.
  EXPECT_EQ(form.window.CloseRequestCount(), 0u);
  form.BtExit.Click();
  EXPECT_EQ(form.window.CloseRequestCount(), 1u);
}

TEST_F(BuildTest, CloseWritesTheSettingsFile) {
  Build();
  const std::string to = MakeFolder("to");
  const std::string ding = MakeFile("ding.wav");
  const std::string a = MakeFile("a.bin");
  form.Ed_Source.Type(a);
  form.Ed_Destination.SetText(to);
  form.Ed_Sound.SetText(ding);
  // There is no settings file before the close, so what is read afterwards was written by the
  // close.
  ASSERT_EQ(FileSize(app.settings_path), -1);

  EXPECT_TRUE(ui::CloseMainWindow(ui));

  const std::string written = ReadFile(app.settings_path);
  // Each field is looked up in the written text, which is printed when the field is missing.
  EXPECT_NE(written.find("Source=" + a), std::string::npos) << written;
  EXPECT_NE(written.find("Destination=" + to), std::string::npos) << written;
  EXPECT_NE(written.find("Sound=" + ding), std::string::npos) << written;
}

}  // namespace
}  // namespace tarnbeck::testing
