// The settings and the languages on the window, with real files: what a close writes from the
// boxes and what the next start puts back into them, and a language's captions and texts.
#include "ui/settings_apply.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/source_list.h"
#include "settings/ini_document.h"
#include "tests/platform/tmpfs_mount.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"
#include "ui/build.h"

namespace tarnbeck::testing {
namespace {

using settings::LanguageText;
using settings::Message;
using ui::ApplyLanguage;
using ui::LoadSettings;
using ui::SaveSettings;

// The settings file's values as a document.
settings::IniDocument SavedSettings(const std::string& path) {
  // Parses the whole settings file text, so the tests below check values by section and key rather
  // than by the file's exact layout.
  return settings::IniDocument::Parse(ReadFile(path));
}

// A fresh program: what the next start reads the settings file into.
struct NextStart {
  explicit NextStart(const std::string& settings_path) { app.settings_path = settings_path; }

  // Members are built in declaration order, so `dialogs` exists before `form` takes it, and
  // `form`, `texts` and `sound` exist before `app` binds to them; reordering these fields would
  // hand references to unbuilt objects.
  ScriptedDialogs dialogs;
  model::MainForm form{dialogs};
  settings::Texts texts;
  RecordingSoundPlayer sound;
  // Uses the real file system and clock, so LoadSettings reads the very file an earlier
  // SaveSettings wrote at `settings_path`.
  ui::AppContext app{.form = form,
                     .texts = texts,
                     .fs = platform::SystemFileSystem(),
                     .clock = platform::SystemClock(),
                     .sound = sound};
};

// The four option boxes.
std::array<model::CheckBox*, 4> OptionBoxes(model::MainForm& form) {
  // The order is fixed, so index i names the same box on two different forms, as
  // EachOptionBoxComesBackOnItsOwn relies on.
  return {&form.CB_SaveSession, &form.CB_DelSuccessSession, &form.CB_VerifyFiles,
          &form.CB_ExitOnEnd};
}

class SettingsApplyTest : public UiTest {};

// A job of one file of 8 MiB into the folder `to`, named in the boxes.
class SavedJobTest : public UiTest {
 protected:
  // Sets the source list (count 1) and the source box together, so the job and what the window
  // shows agree.
  void NameAJob() {
    app.sources.Set(source, 1);
    form.Ed_Source.SetText(source);
    form.Ed_Destination.SetText(to);
  }
  std::string to = MakeFolder("to");
  // 8 << 20 is 8,388,608 bytes; a copy held at its first block and then stopped leaves a
  // destination file shorter than this.
  std::string source = MakeFile("a.bin", 8 << 20);
};

// The expected text is exact, so it pins both the order of sections and keys and each built-in
// value.
TEST_F(SettingsApplyTest, AFirstCloseWritesEveryKeyWithTheBuiltInValues) {
  LoadSettings(app);  // no file: nothing changes
  SaveSettings(app);
  EXPECT_EQ(ReadFile(app.settings_path),
            "[Files]\nSource=\nDestination=\n"
            "[Options]\nLanguage=Русский\nSound=\nSaveNotComplete=1\nDeleteComplete=1\n"
            "Verify=1\nExitOnEnd=1\nWaitForDevice=30m\n");
}

// "2s" comes back as 2 × 1,000 = 2,000 ms. On saving it is written in the same form, found among
// the other keys the save also writes.
TEST_F(SettingsApplyTest, TheWaitForALostDeviceIsKeptFromTheFileAndGivenToTheJob) {
  WriteFile(app.settings_path, "[Options]\nWaitForDevice=2s\n");
  LoadSettings(app);
  EXPECT_EQ(app.WaitForDeviceMs, 2'000);
  SaveSettings(app);
  EXPECT_NE(ReadFile(app.settings_path).find("WaitForDevice=2s\n"), std::string::npos)
      << ReadFile(app.settings_path);
}

TEST_F(SettingsApplyTest, AJobAndTheOptionsComeBackExactly) {
  const std::string from = MakeFolder("from");
  const std::string to = MakeFolder("to");
  struct Case {
    const char* what;
    std::string list;
    std::string restored;  // "": the list itself
  };
#ifdef _WIN32
  // The drive-relative name is expected back rooted at the drive, not as typed.
  const std::string drive_file_restored = "D:\\file.txt";  // taken as in the drive's root
#else
  // Empty makes the expected text the list itself.
  const std::string drive_file_restored = "";  // no drive letters here
#endif
  std::string long_list = NativePath(from + "/");
  // Each pass appends a CR and one more name, stopping at the first length of 3,000 or more, so
  // the list is long and has many items.
  for (int i = 0; long_list.size() < 3000; ++i) long_list += "\rfile number " + std::to_string(i);
  const Case cases[] = {
      {"several files", NativePath(from + "/") + "\ra.bin\rb.bin\rc.bin", ""},
      {"awkward characters", NativePath(from + "/ a=b;c[d]%41 e.bin "), ""},
      {"Cyrillic", NativePath(from + "/Папка/файл.bin"), ""},
      {"a long list", long_list, ""},
      {"quotes at the ends", NativePath("\"/quoted path\""), ""},
      {"a drive letter without its separator", "D:file.txt", drive_file_restored},
  };
  const std::string sound_file = MakeFile("звук.wav", 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count comes from the same CountSourceItems the restored count is compared with, so both
    // sides agree on how a list is split.
    app.sources.Set(c.list, engine::CountSourceItems(c.list));
    // Spaces at both ends and an '=' inside check that the value is neither trimmed nor cut at the
    // '='.
    form.Ed_Destination.SetText(NativePath(to + "/ x=y "));
    form.Ed_Sound.SetText(sound_file);
    form.CB_VerifyFiles.SetTicked(false);
    form.CB_ExitOnEnd.SetTicked(false);
    app.CurrentLanguage = "English";
    SaveSettings(app);

    NextStart next(app.settings_path);
    LoadSettings(next.app);
    EXPECT_EQ(next.app.sources.Get().text, c.restored.empty() ? c.list : c.restored);
    EXPECT_EQ(next.app.sources.Count(), engine::CountSourceItems(c.list));
    EXPECT_EQ(next.form.Ed_Destination.Text(), NativePath(to + "/ x=y "));
    EXPECT_EQ(next.form.Ed_Sound.Text(), sound_file);
    EXPECT_EQ(next.app.CurrentLanguage, "English");
    EXPECT_TRUE(next.form.CB_SaveSession.Ticked());
    EXPECT_TRUE(next.form.CB_DelSuccessSession.Ticked());
    EXPECT_FALSE(next.form.CB_VerifyFiles.Ticked());
    EXPECT_FALSE(next.form.CB_ExitOnEnd.Ticked());
  }
}

TEST_F(SettingsApplyTest, EachOptionBoxComesBackOnItsOwn) {
  for (std::size_t unticked = 0; unticked < 4; ++unticked) {
    SCOPED_TRACE(OptionBoxes(form)[unticked]->name());
    // Ticks every box but `unticked`.
    for (std::size_t i = 0; i < 4; ++i) OptionBoxes(form)[i]->SetTicked(i != unticked);
    SaveSettings(app);

    NextStart next(app.settings_path);
    // The fresh form is set to the opposite of what was saved, so a box that LoadSettings leaves
    // alone fails the check below.
    for (std::size_t i = 0; i < 4; ++i) OptionBoxes(next.form)[i]->SetTicked(i == unticked);
    LoadSettings(next.app);
    for (std::size_t i = 0; i < 4; ++i) {
      // The trace names the box from the first form; OptionBoxes gives the same order for both
      // forms.
      EXPECT_EQ(OptionBoxes(next.form)[i]->Ticked(), i != unticked) << OptionBoxes(form)[i]->name();
    }
  }
}

// The cases show that length counts characters, not bytes. "/я" is three bytes in UTF-8 but two
// characters, so it is not stored. "/ab" has exactly three characters and is not stored either;
// "/яяя" has four and is.
TEST_F(SettingsApplyTest, TheJobIsSavedOnlyWhenAskedAndLongerThanThreeCharacters) {
  struct Case {
    bool save;
    std::string list;
    std::string stored;
  };
  const Case cases[] = {
      {true, "/abc", "/abc"}, {true, "/ab", ""},
      {true, "/я", ""},  // two characters
      {true, "/яяя", "/яяя"}, {false, "/data/file.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    form.CB_SaveSession.SetTicked(c.save);
    app.sources.Set(c.list, 1);
    form.Ed_Destination.SetText("/dest");
    SaveSettings(app);
    const auto doc = SavedSettings(app.settings_path);
    EXPECT_EQ(doc.Get("Files", "Source"), c.stored);
    // The destination is written only alongside a stored source.
    EXPECT_EQ(doc.Get("Files", "Destination"), c.stored.empty() ? "" : "/dest");
    // The box's own state is written even when the job is not.
    EXPECT_EQ(doc.Get("Options", "SaveNotComplete"), c.save ? "1" : "0");
  }
}

TEST_F(SettingsApplyTest, MissingKeysAndAVanishedSoundKeepTheCurrentValues) {
  form.Ed_Destination.SetText("/kept");
  form.Ed_Sound.SetText(MakeFile("ding.wav", 1));
  app.sources.Set("/kept/list", 1);
  form.CB_VerifyFiles.SetTicked(false);
  // The file names only a sound, and that file does not exist. Destination, source, language and
  // Verify are absent, so their current values must survive.
  WriteFile(app.settings_path, "[Options]\nSound=/no/such/sound.wav\n");
  LoadSettings(app);
  EXPECT_EQ(form.Ed_Destination.Text(), "/kept");
  EXPECT_EQ(app.sources.Get().text, "/kept/list");
  // A sound whose file is gone clears the box rather than keeping the old one.
  EXPECT_EQ(form.Ed_Sound.Text(), "");
  EXPECT_EQ(app.CurrentLanguage, "Русский");
  EXPECT_FALSE(form.CB_VerifyFiles.Ticked());
}

#ifndef _WIN32
// Makes the tmpfs mounted on `folder` read-only; false when it cannot be done here.
bool RemountReadOnly(const std::string& folder) {
  // Runs through the shell with the folder in single quotes; true only on exit status 0.
  return std::system(("mount -o remount,ro '" + folder + "' 2>&1").c_str()) == 0;
}
#endif

TEST_F(SettingsApplyTest, AnOversizedFileIsNeitherReadNorReplacedAndNothingIsShown) {
  // The filler alone is kMaxSettingsFileBytes long, so the whole file is over the limit. Its
  // Verify=0 would untick the box if the file were read.
  const std::string oversized =
      "[Options]\nVerify=0\n; " + std::string(settings::kMaxSettingsFileBytes, 'x') + "\n";
  WriteFile(app.settings_path, oversized);
  LoadSettings(app);
  EXPECT_TRUE(form.CB_VerifyFiles.Ticked());
  SaveSettings(app);
  // Byte-for-byte equal: SaveSettings left the oversized file untouched.
  EXPECT_EQ(ReadFile(app.settings_path), oversized);
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SettingsApplyTest, AFileThatCannotBeWrittenKeepsWhatItHeldAndNothingIsShown) {
#ifdef _WIN32
  GTEST_SKIP() << "makes a tmpfs read-only: a mount of Linux";
#else
  // A read-only file system: the tests run as root, where permission bits would not stop it.
  const std::string folder = MakeFolder("ro");
  // A 1 MiB tmpfs over the folder; the test is skipped where it cannot be mounted.
  const TmpfsMount mount(folder, 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << mount.failure();
  app.settings_path = folder + "/tarnbeck.ini";
  WriteFile(app.settings_path, "[Options]\nVerify=0\n");
  // From here every write into the folder fails, whatever the process's rights.
  ASSERT_TRUE(RemountReadOnly(folder));
  SaveSettings(app);  // returns
  EXPECT_EQ(ReadFile(app.settings_path), "[Options]\nVerify=0\n");
  EXPECT_TRUE(dialogs.Messages().empty());
#endif
}

// With CB_SaveSession ticked the job is written as it starts, so that a crash keeps it; unticked,
// nothing is written before the close.
TEST_F(SavedJobTest, AStartingJobIsSavedWhenAskedSoThatACrashKeepsIt) {
  // Passes run unticked first, then ticked. Each pass removes the file first, so only a write made
  // while the job runs can make it exist.
  NameAJob();
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save);
    std::filesystem::remove(app.settings_path);
    form.CB_SaveSession.SetTicked(save);
    gate.Reset();
    HoldTheCopyAtItsFirstBlock();
    job.StartStopClick();
    // Past this point the copy is paused at its first block, so what is on disk is what the start
    // wrote.
    ASSERT_TRUE(gate.WaitForArrival()) << "the copy did not begin";
    if (save) {
      const auto doc = SavedSettings(app.settings_path);
      EXPECT_EQ(doc.Get("Files", "Source"), source);
      EXPECT_EQ(doc.Get("Files", "Destination"), to);
      EXPECT_EQ(doc.Get("Options", "SaveNotComplete"), "1");
    } else {
      // A size of -1 means the file does not exist.
      EXPECT_EQ(FileSize(app.settings_path), -1) << "written while the job runs";
    }
    // The second click stops the job. Releasing the gate afterwards lets the held copy thread see
    // the stop and end.
    job.StartStopClick();  // Stop
    gate.Release();
    WaitForJobEnd();
    // Clears the before_block hook so nothing from this pass reaches the next one.
    files.before_block = nullptr;
  }
}

TEST_F(SavedJobTest, ACloseDuringACopyStopsTheJobAndSavesItOnceItHasEnded) {
  NameAJob();
  HoldTheCopyAtItsFirstBlock();
  job.StartStopClick();
  ASSERT_TRUE(gate.WaitForArrival()) << "the copy did not begin";
  // The start may have written the file; removing it makes any later file the close's work.
  std::filesystem::remove(app.settings_path);  // as the start wrote it (the test above)

  EXPECT_FALSE(ui::CloseMainWindow(ui)) << "the window closes while the job runs";
  EXPECT_EQ(FileSize(app.settings_path), -1) << "written while the job runs";
  gate.Release();
  WaitForJobEnd();
  // The refused close is requested again once the job ends, exactly once, not twice.
  EXPECT_EQ(form.window.CloseRequestCount(), 1u) << "no second close once the job has ended";
  // The stopped copy is a true prefix of the source, shorter than its 8 MiB.
  EXPECT_TRUE(IsPrefixOf(NativePath(to + "/a.bin"), source));
  EXPECT_LT(FileSize(NativePath(to + "/a.bin")), 8 << 20);

  // With the job over the close goes through and saves the job that was running.
  EXPECT_TRUE(ui::CloseMainWindow(ui));
  const auto doc = SavedSettings(app.settings_path);
  EXPECT_EQ(doc.Get("Files", "Source"), source);
  EXPECT_EQ(doc.Get("Files", "Destination"), to);
}

// --- Languages -------------------------------------------------------------------------------

TEST_F(SettingsApplyTest, EnglishCaptionsAndMessagesFromTheProgramsFile) {
  InstallLanguageFiles();
  // Starting from the Russian table proves that the English messages come from the language file.
  texts.UseMessageTable(settings::kRussianMessages);
  // False: no job runs, so the start button shows its Start caption.
  ApplyLanguage(app, "English", false);
  EXPECT_EQ(form.F_Source.Text(), "From:");
  EXPECT_EQ(form.GB_Sound.Text(), " Notification sound ");
  EXPECT_EQ(form.CB_VerifyFiles.Text(), "Check files before continuing");
  EXPECT_EQ(form.BtExit.Text(), "Exit");
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_EQ(texts.Get(LanguageText::BtStrt_Stop), "Stop");
  EXPECT_EQ(texts.Get(LanguageText::F_SuccessSession), "Copy complete");
  EXPECT_EQ(texts.Get(LanguageText::F_AbortSession), "Copy not complete");
  // The file's message section puts plain English in place of the built-in table's texts; the
  // messages it does not name keep the table's.
  EXPECT_EQ(texts.Get(Message::Msg_NoSpace), "Not enough free space on the destination disk");
  EXPECT_EQ(texts.Get(Message::Msg_NotCoincide), "have different contents");
  EXPECT_EQ(texts.Get(Message::Msg_Files), "Files ");
  EXPECT_EQ(texts.Get(Message::Msg_IsLess), "is smaller than ");
  EXPECT_EQ(texts.Get(Message::Msg_CauseLocked), "The file is locked by another program");

  // Switching back restores Russian captions and messages, not just the ones English changed.
  ApplyLanguage(app, "Русский", false);
  EXPECT_EQ(form.F_Source.Text(), "Откуда:");
  EXPECT_EQ(form.GB_Sound.Text(), " Звуковое оповещение ");
  EXPECT_EQ(form.BtStrt.Text(), "Пуск");
  EXPECT_EQ(texts.Get(Message::Msg_NoSpace), "Нет места на диске-приемнике");
}

// Case is ignored for Cyrillic as well: "РУССКИЙ" finds Русский.
TEST_F(SettingsApplyTest, NamesMatchWithoutRegardToLetterCase) {
  InstallLanguageFiles();
  ApplyLanguage(app, "english", false);
  EXPECT_EQ(form.F_Source.Text(), "From:");
  EXPECT_EQ(texts.Get(Message::Msg_And), "and ");
  ApplyLanguage(app, "РУССКИЙ", false);
  EXPECT_EQ(form.F_Source.Text(), "Откуда:");
  EXPECT_EQ(texts.Get(Message::Msg_And), "и ");
}

TEST_F(SettingsApplyTest, AThirdLanguageBringsItsCaptionsAndTheRussianMessages) {
  const std::string folder = InstallLanguageFiles();
  WriteFile(NativePath(folder + "/Deutsch.lng"),
            "[Deutsch]\nF_Source=Von:\nBtStrt_Start=Los\nBtExit=Ende\n");
  ApplyLanguage(app, "English", false);
  // English first, so the keys Deutsch.lng lacks show English captions and texts afterward.
  // Messages come from the Russian table, since this file has no message section.
  ApplyLanguage(app, "Deutsch", false);
  EXPECT_EQ(form.F_Source.Text(), "Von:");
  EXPECT_EQ(form.BtExit.Text(), "Ende");
  EXPECT_EQ(form.BtStrt.Text(), "Los");
  EXPECT_EQ(form.F_Destination.Text(), "To:") << "a missing key keeps its caption";
  EXPECT_EQ(texts.Get(LanguageText::BtStrt_Stop), "Stop") << "a missing key keeps its text";
  EXPECT_EQ(texts.Get(Message::Msg_Files), "Файлы ");
}

TEST_F(SettingsApplyTest, WithoutAFileNothingChanges) {
  const std::string folder = InstallLanguageFiles();
  ApplyLanguage(app, "English", false);
  // English still has its file; only Русский loses its own.
  std::filesystem::remove(FsPath(NativePath(folder + "/Русский.lng")));
  for (const char* name : {"Русский", ""}) {
    SCOPED_TRACE(name);
    form.BtStrt.SetText("as it was");
    // Even with the job marked active, a language without a file leaves the Start caption as set.
    ApplyLanguage(app, name, true);
    EXPECT_EQ(form.F_Source.Text(), "From:");
    EXPECT_EQ(form.BtStrt.Text(), "as it was");
    EXPECT_EQ(texts.Get(Message::Msg_And), "and ");
  }
}

TEST_F(SettingsApplyTest, AMissingLanguageTextKeepsItsValue) {
  const std::string folder = UseLanguageFolder();
  WriteFile(NativePath(folder + "/One.lng"), "[One]\nBtStrt_Start=Go\n");
  WriteFile(NativePath(folder + "/Two.lng"), "[Two]\nBtExit=Quit\n");
  // Two lacks BtStrt_Start, so the caption keeps its earlier value.
  ApplyLanguage(app, "Two", false);
  EXPECT_EQ(form.BtStrt.Text(), "Start") << "the Start text as it was";
  ApplyLanguage(app, "One", false);
  // After One, Two still lacks BtStrt_Start, so One's "Go" stays while Two sets BtExit.
  ApplyLanguage(app, "Two", false);
  EXPECT_EQ(form.BtStrt.Text(), "Go");
  EXPECT_EQ(form.BtExit.Text(), "Quit");
}

TEST_F(SettingsApplyTest, TheStartStopCaptionFollowsTheJob) {
  InstallLanguageFiles();
  struct Case {
    const char* language;
    bool job_active;
    std::string caption;
  };
  const Case cases[] = {
      {"English", false, "Start"},
      {"English", true, "Stop"},
      {"Русский", false, "Пуск"},
      {"Русский", true, "Стоп"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.job_active ? " active" : " idle"));
    // Cleared each time, so each case must set the caption itself.
    form.BtStrt.SetText("");
    ApplyLanguage(app, c.language, c.job_active);
    EXPECT_EQ(form.BtStrt.Text(), c.caption);
  }
}

TEST_F(SettingsApplyTest, ASwitchDuringAJobTakesEffectAtOnce) {
  InstallLanguageFiles();
  ApplyLanguage(app, "Русский", false);
  const std::string source = MakeFile("a.bin", 4 << 20);
  app.sources.Set(source, 1);
  form.Ed_Source.SetText(source);
  form.Ed_Destination.SetText(MakeFolder("to"));
  HoldTheCopyAtItsFirstBlock();
  job.StartStopClick();
  ASSERT_TRUE(gate.WaitForArrival()) << "the copy did not begin";
  ASSERT_EQ(form.BtStrt.Text(), "Стоп");

  // Index 1 is English, index 0 Russian, in the language list.
  form.Cmb_Language.Pick(1);  // the list's handler is wired by the window's build; here by hand:
  // LanguageChanged takes the pick and the job's state from `job`; the job is still running, so
  // the button reads Stop.
  ui::LanguageChanged(app, job);
  EXPECT_EQ(app.CurrentLanguage, "English");
  EXPECT_EQ(form.BtStrt.Text(), "Stop");
  EXPECT_EQ(form.F_Source.Text(), "From:");

  gate.Release();
  WaitForJobEnd();
  // The job has ended, so Russian brings back Пуск, not Стоп.
  form.Cmb_Language.Pick(0);
  ui::LanguageChanged(app, job);
  EXPECT_EQ(app.CurrentLanguage, "Русский");
  EXPECT_EQ(form.BtStrt.Text(), "Пуск");
}

TEST_F(SettingsApplyTest, AThreadReadingTextsWhileTheLanguageChangesGetsWholeTexts) {
  InstallLanguageFiles();
  ApplyLanguage(app, "English", false);  // the texts the reader meets first
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string text = texts.Get(Message::Msg_DirCreateError);
      // Any value other than the whole English or the whole Russian text counts as torn.
      if (text != "Cannot create the folder" && text != "Не могу создать папку") ++torn;
      const std::string stop = texts.Get(LanguageText::BtStrt_Stop);
      if (stop != "Stop" && stop != "Стоп") ++torn;
    }
  });
  // 300 switches alternate English and Russian while the reader runs. The last, i = 299, is odd,
  // so they end on Russian.
  for (int i = 0; i < 300; ++i) ApplyLanguage(app, i % 2 == 0 ? "English" : "Русский", false);
  // Stops the reader's loop before joining, so join cannot wait forever.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace tarnbeck::testing
