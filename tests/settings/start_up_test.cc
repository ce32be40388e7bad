// Start-up from the settings file and the command line, with real files.
#include "settings/start_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/job_control.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using settings::StartUp;

// The temp folder exists before any case writes list files into it, and the language files are
// copied in so that StartUp finds both languages.
class StartUpTest : public SettingsTest {
 protected:
  StartUpTest() : temp_folder(dir.Path("tmp")) {
    std::filesystem::create_directory(temp_folder);
    InstallLanguageFiles();
  }
  // A saved job of three files in the settings file.
  void SaveThreeFileJob() {
    // The saved source is the folder followed by names, each after %0D;
    // TheSavedJobIsShownWithEveryPathInQuotes reads back three sources from this line.
    WriteFile(settings_path, "[Files]\nSource=" + source_folder +
                                 "/%0Da.bin%0Db.bin%0Dc.bin\nDestination=/saved/dest\n");
  }
  std::string temp_folder;
  // Declared after temp_folder because members are initialised in declaration order, so TMPDIR is
  // set from a path that already holds its value; it stays set for the whole test.
  ScopedEnv tmpdir{"TMPDIR", temp_folder};
};

// With nothing saved and nothing passed, the expected language is the Russian file at combo index
// 0, the progress bars are hidden, Play is off and focus starts on the source button.
TEST_F(StartUpTest, NoParametersAndNoSettingsFile) {
  StartUp(app, {});
  EXPECT_EQ(form.Ed_Source.Text(), "");
  EXPECT_EQ(form.Ed_Destination.Text(), "");
  EXPECT_EQ(app.CurrentLanguage, "Русский");
  EXPECT_EQ(form.Cmb_Language.CurrentIndex(), 0);
  EXPECT_FALSE(form.PB_File.Visible());
  EXPECT_FALSE(form.PB_Job.Visible());
  EXPECT_FALSE(form.BtPlay.Enabled());
  EXPECT_EQ(form.window.Focus(), "BtSource");
  EXPECT_EQ(form.window.CloseRequestCount(), 0u);
  EXPECT_EQ(form.BtExit.Text(), "Выход");
}

// The three saved names come back as full paths, each in double quotes and joined with no
// separator.
TEST_F(StartUpTest, TheSavedJobIsShownWithEveryPathInQuotes) {
  SaveThreeFileJob();
  StartUp(app, {});
  EXPECT_EQ(job.SourceCount(), 3);
  EXPECT_EQ(form.Ed_Source.Text(), "\"" + source_folder + "/a.bin\"\"" + source_folder +
                                       "/b.bin\"\"" + source_folder + "/c.bin\"");
  EXPECT_EQ(form.Ed_Destination.Text(), "/saved/dest");
}

// The settings file is rewritten each round, so each spelling is read afresh; index 1 and the
// English texts in all three rounds show that the name is matched without regard to case.
TEST_F(StartUpTest, TheLanguageOfTheSettingsFileIsPutInForce) {
  for (const char* name : {"English", "english", "ENGLISH"}) {
    SCOPED_TRACE(name);
    WriteFile(settings_path, std::string("[Options]\nLanguage=") + name + "\n");
    StartUp(app, {});
    EXPECT_EQ(form.Cmb_Language.CurrentIndex(), 1);
    EXPECT_EQ(form.F_Source.Text(), "From:");
    EXPECT_EQ(program_texts.Get(engine::Message::Msg_And), "and ");
  }
}

TEST_F(StartUpTest, OneParameterBecomesTheSourceInItsFullForm) {
  SaveThreeFileJob();
  const std::string source = MakeSource("one.bin", 10);
  // The typed path holds "." and "..", and the source is expected as source_folder + "/one.bin",
  // the same text MakeSource returned.
  const std::string typed = source_folder + "/./x/../one.bin";
  StartUp(app, {typed});
  EXPECT_EQ(job.SourceList().text, source);
  EXPECT_EQ(job.SourceCount(), 1);
  EXPECT_EQ(form.Ed_Source.Text(), source);
  EXPECT_EQ(form.Ed_Destination.Text(), "/saved/dest") << "the saved destination stays";
}

TEST_F(StartUpTest, CommandLinesOfASourceAndADestination) {
  // A job that ends complete would otherwise forget itself and close the window.
  form.CB_DelSuccessSession.SetTicked(false);
  form.CB_ExitOnEnd.SetTicked(false);
  const std::string source = MakeSource("a.bin", 100'000);
  // starts means a copy worker thread was left running; closes means exactly one more close
  // request reached the window.
  struct Case {
    const char* what;
    std::vector<std::string> parameters;
    bool starts;
    bool closes;
    std::string destination_box;
  };
  const std::string missing = source_folder + "/missing.bin";
  // Only a third word equal to /start, in any case, starts the copy; another third word or a
  // fourth parameter leaves the job waiting. A missing destination empties the box without
  // closing, while a missing source or a folder as source closes the window.
  const Case cases[] = {
      {"source and folder", {source, dest_folder}, false, false, dest_folder},
      {"/start", {source, dest_folder, "/start"}, true, false, dest_folder},
      {"/START", {source, dest_folder, "/START"}, true, false, dest_folder},
      {"another third word", {source, dest_folder, "/go"}, false, false, dest_folder},
      {"four parameters", {source, dest_folder, "/START", "x"}, false, false, dest_folder},
      {"a missing destination", {source, dir.Path("nowhere"), "/START"}, false, false, ""},
      {"a missing source", {missing, dest_folder, "/START"}, false, true, ""},
      {"a folder as source", {source_folder, dest_folder}, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round saves the three-file job again and removes any copy from an earlier round, so the
    // checks see only this round's effect.
    SaveThreeFileJob();
    std::filesystem::remove(DestPath("a.bin"));
    // The close count adds up over the rounds, so only this round's difference is compared.
    const auto closes_before = form.window.CloseRequestCount();
    StartUp(app, c.parameters);
    // The worker has to be joined through WaitForJobEnd before the destination file and the boxes
    // are checked, or the copy could still be in progress.
    const bool started = job.CopyWorker.joinable();
    if (started) WaitForJobEnd();
    EXPECT_EQ(started, c.starts);
    EXPECT_EQ(std::filesystem::exists(DestPath("a.bin")), c.starts);
    EXPECT_EQ(form.window.CloseRequestCount() - closes_before, c.closes ? 1u : 0u);
    EXPECT_EQ(form.Ed_Destination.Text(), c.destination_box);
    // When the window closes, the source list is not checked; otherwise the parameter has replaced
    // the three saved files with one.
    if (!c.closes) {
      EXPECT_EQ(job.SourceList().text, source) << "the saved job is dropped";
      EXPECT_EQ(job.SourceCount(), 1);
    }
  }
}

// A .tmp file in any case, lying directly in TMPDIR, is read as a list of CRLF-ended paths.
// Entries that do not exist are dropped, so the four-line list gives source_folder +
// "/\ra.bin\rb.bin" with a count of 2.
TEST_F(StartUpTest, ListFilesOfTheTemporaryFolder) {
  const std::string a = MakeSource("a.bin", 10);
  const std::string b = MakeSource("b.bin", 20);
  const std::string list =
      source_folder + "/missing-1\r\n" + source_folder + "/missing-2\r\n" + a + "\r\n" + b + "\r\n";
  struct Case {
    const char* what;
    std::string path;
    std::string contents;
    std::string source_list;
    int count;
  };
  // The subfolder makes the last case possible: a .tmp file below TMPDIR rather than directly in
  // it is taken as one plain source.
  std::filesystem::create_directory(temp_folder + "/sub");
  const Case cases[] = {
      {"x.tmp", temp_folder + "/x.tmp", list, source_folder + "/\ra.bin\rb.bin", 2},
      {"X.TMP", temp_folder + "/X.TMP", list, source_folder + "/\ra.bin\rb.bin", 2},
      {"one file", temp_folder + "/one.tmp", a + "\r\n", source_folder + "/\ra.bin", 1},
      {"x.txt is a plain source", temp_folder + "/x.txt", list, temp_folder + "/x.txt", 1},
      {"a subfolder is no list", temp_folder + "/sub/x.tmp", list, temp_folder + "/sub/x.tmp", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.path, c.contents);
    StartUp(app, {c.path, dest_folder});
    EXPECT_EQ(job.SourceList().text, c.source_list);
    EXPECT_EQ(job.SourceCount(), c.count);
    EXPECT_EQ(form.Ed_Destination.Text(), dest_folder);
    // Removed so the next case finds only its own file in the temp folder.
    std::filesystem::remove(c.path);
  }
  // A list of one file shows its full path without quotes.
  WriteFile(temp_folder + "/one.tmp", a + "\r\n");
  StartUp(app, {temp_folder + "/one.tmp", dest_folder});
  EXPECT_EQ(form.Ed_Source.Text(), a);
  // Every file of the list is copied.
  WriteFile(temp_folder + "/x.tmp", list);
  StartUp(app, {temp_folder + "/x.tmp", dest_folder, "/START"});
  // The copy runs on the worker thread, so its end is awaited before contents are compared.
  WaitForJobEnd();
  EXPECT_TRUE(SameContents(a, DestPath("a.bin")));
  EXPECT_TRUE(SameContents(b, DestPath("b.bin")));
}

TEST_F(StartUpTest, AnUnreadableListIsReportedAndTheDestinationStillTaken) {
  const std::string list = temp_folder + "/x.tmp";
  WriteFile(list, MakeSource("a.bin", 1) + "\r\n");
  // The fake file system fails whole-file reads of this one path only, so the list exists but
  // cannot be read.
  fs.unreadable_whole_file = list;
  StartUp(app, {list, dest_folder});
  ASSERT_FALSE(dialogs.Messages().empty());
  // The message is in Russian because no language was saved and the Russian file is what start-up
  // applies.
  EXPECT_EQ(dialogs.Messages().back().text, "Не могу создать список файлов");
  EXPECT_EQ(form.Ed_Source.Text(), "");
  EXPECT_EQ(form.Ed_Destination.Text(), dest_folder);
  EXPECT_EQ(form.window.CloseRequestCount(), 0u);
}

TEST_F(StartUpTest, TypingInTheSourceBoxMakesTheListOneEntry) {
  SaveThreeFileJob();
  StartUp(app, {});
  form.Ed_Source.SetTypedHandler(
      [this](const std::string& text_after) { settings::SourceTyped(app, text_after); });
  // The quoted three-path text with an x appended becomes a single list entry exactly as typed.
  const std::string text_after = form.Ed_Source.Text() + "x";
  form.Ed_Source.Type(text_after);
  EXPECT_EQ(job.SourceList().text, text_after);
  EXPECT_EQ(job.SourceCount(), 1);
  // Text the program sets is no typing.
  form.Ed_Source.SetText("/set/by/program");
  EXPECT_EQ(job.SourceList().text, text_after);
}

}  // namespace
}  // namespace tarnbeck::testing
