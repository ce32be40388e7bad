// The settings file through real files: what a close writes and what the next start reads back.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/source_list.h"
#include "settings/ini_document.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using settings::LoadSettings;
using settings::SaveSettings;

class SettingsFileTest : public SettingsTest {
 protected:
  std::atomic<bool> at_block{false};
};

TEST_F(SettingsFileTest, AFirstCloseWritesEveryKeyWithTheBuiltInValues) {
  LoadSettings(app);  // no file: nothing changes
  SaveSettings(app);
  EXPECT_EQ(ReadFile(settings_path),
            "[Files]\nSource=\nDestination=\n"
            "[Options]\nLanguage=Русский\nSound=\nSaveNotComplete=1\nDeleteComplete=1\n"
            "Verify=1\nExitOnEnd=1\n");
}

TEST_F(SettingsFileTest, AJobAndTheOptionsComeBackExactly) {
  struct Case {
    const char* what;
    std::string list;
  };
  std::string long_list = source_folder + "/";
  for (int i = 0; long_list.size() < 3000; ++i) long_list += "\rfile number " + std::to_string(i);
  const Case cases[] = {
      {"several files", source_folder + "/\ra.bin\rb.bin\rc.bin"},
      {"awkward characters", source_folder + "/ a=b;c[d]%41 e.bin "},
      {"Cyrillic", source_folder + "/Папка/файл.bin"},
      {"a long list", long_list},
      {"quotes at the ends", "\"/quoted path\""},
  };
  const std::string sound_file = MakeSource("звук.wav", 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    job.SetSourceList(c.list, engine::CountSourceItems(c.list));
    form.Ed_Destination.SetText(dest_folder + "/ x=y ");
    form.Ed_Sound.SetText(sound_file);
    form.CB_VerifyFiles.SetTicked(false);
    form.CB_ExitOnEnd.SetTicked(false);
    app.CurrentLanguage = "English";
    SaveSettings(app);

    // The next start: a fresh program reads the file.
    ScriptedDialogs next_dialogs;
    model::MainForm next_form(next_dialogs);
    engine::JobState next_job;
    engine::Texts next_texts;
    engine::JobContext next{.form = next_form,
                            .job = next_job,
                            .texts = next_texts,
                            .fs = fs,
                            .clock = ctx.clock,
                            .sound = sound};
    settings::AppContext next_app{
        .engine = next, .settings_path = settings_path, .language_folders = {}};
    LoadSettings(next_app);
    EXPECT_EQ(next_job.SourceList().text, c.list);
    EXPECT_EQ(next_form.Ed_Destination.Text(), dest_folder + "/ x=y ");
    EXPECT_EQ(next_form.Ed_Sound.Text(), sound_file);
    EXPECT_EQ(next_app.CurrentLanguage, "English");
    EXPECT_TRUE(next_form.CB_SaveSession.Ticked());
    EXPECT_TRUE(next_form.CB_DelSuccessSession.Ticked());
    EXPECT_FALSE(next_form.CB_VerifyFiles.Ticked());
    EXPECT_FALSE(next_form.CB_ExitOnEnd.Ticked());
  }
}

TEST_F(SettingsFileTest, LinesOfOthersAreKeptByteForByte) {
  const std::string before =
      "; written by hand\r\n"
      "[Files]\r\n"
      "Source=/old\r\n"
      "Note=keep me = as I am  \r\n"
      "\r\n"
      "[Elsewhere]\r\n"
      "Source=not ours\r\n"
      "[Options]\r\n"
      "Language=English\r\n";
  WriteFile(settings_path, before);
  job.SetSourceList("/new/file.bin", 1);
  form.Ed_Destination.SetText("/dest");
  app.CurrentLanguage = "English";
  SaveSettings(app);
  EXPECT_EQ(ReadFile(settings_path),
            "; written by hand\r\n"
            "[Files]\r\n"
            "Source=/new/file.bin\r\n"
            "Note=keep me = as I am  \r\n"
            "Destination=/dest\r\n"
            "\r\n"
            "[Elsewhere]\r\n"
            "Source=not ours\r\n"
            "[Options]\r\n"
            "Language=English\r\n"
            "Sound=\r\n"
            "SaveNotComplete=1\r\n"
            "DeleteComplete=1\r\n"
            "Verify=1\r\n"
            "ExitOnEnd=1\r\n");
}

TEST_F(SettingsFileTest, TheJobIsSavedOnlyWhenAskedAndLongerThanThreeCharacters) {
  struct Case {
    bool save;
    std::string list;
    std::string stored;
  };
  const Case cases[] = {
      {true, "/abc", "/abc"},
      {true, "/ab", ""},
      {true, "/я", ""},  // two characters
      {false, "/data/file.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    form.CB_SaveSession.SetTicked(c.save);
    job.SetSourceList(c.list, 1);
    form.Ed_Destination.SetText("/dest");
    SaveSettings(app);
    const auto doc = settings::IniDocument::Parse(ReadFile(settings_path));
    EXPECT_EQ(doc.Get("Files", "Source"), c.stored);
    EXPECT_EQ(doc.Get("Files", "Destination"), c.stored.empty() ? "" : "/dest");
  }
}

TEST_F(SettingsFileTest, FlagsReadAsNumbersAndAreWrittenAsOneOrZero) {
  WriteFile(settings_path,
            "[Options]\nSaveNotComplete=2\nDeleteComplete=0\nVerify=junk\nExitOnEnd=-1\n");
  LoadSettings(app);
  EXPECT_TRUE(form.CB_SaveSession.Ticked());
  EXPECT_FALSE(form.CB_DelSuccessSession.Ticked());
  EXPECT_FALSE(form.CB_VerifyFiles.Ticked());
  EXPECT_TRUE(form.CB_ExitOnEnd.Ticked());
  SaveSettings(app);
  const auto doc = settings::IniDocument::Parse(ReadFile(settings_path));
  EXPECT_EQ(doc.Get("Options", "SaveNotComplete"), "1");
  EXPECT_EQ(doc.Get("Options", "Verify"), "0");
  EXPECT_EQ(doc.Get("Options", "ExitOnEnd"), "1");
}

TEST_F(SettingsFileTest, MissingKeysAndAVanishedSoundKeepTheCurrentValues) {
  form.Ed_Destination.SetText("/kept");
  form.Ed_Sound.SetText(MakeSource("ding.wav", 1));
  WriteFile(settings_path, "[Options]\nSound=/no/such/sound.wav\n");
  LoadSettings(app);
  EXPECT_EQ(form.Ed_Destination.Text(), "/kept");
  EXPECT_EQ(form.Ed_Sound.Text(), "");
  EXPECT_EQ(app.CurrentLanguage, "Русский");
  EXPECT_TRUE(form.CB_VerifyFiles.Ticked());
}

TEST_F(SettingsFileTest, AWindows1251FileIsReadAndRewrittenInUtf8) {
  // "[Options]\r\nLanguage=Русский\r\n" with the name in Windows-1251.
  WriteFile(settings_path, "[Options]\r\nLanguage=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\nVerify=0\r\n");
  LoadSettings(app);
  EXPECT_EQ(app.CurrentLanguage, "Русский");
  EXPECT_FALSE(form.CB_VerifyFiles.Ticked());
  SaveSettings(app);
  const std::string after = ReadFile(settings_path);
  EXPECT_NE(after.find("Language=Русский\r\n"), std::string::npos) << after;
}

TEST_F(SettingsFileTest, AnOversizedFileIsNeitherReadNorReplaced) {
  const std::string oversized =
      "[Options]\nVerify=0\n; " + std::string(settings::kMaxSettingsFileBytes, 'x') + "\n";
  WriteFile(settings_path, oversized);
  LoadSettings(app);
  EXPECT_TRUE(form.CB_VerifyFiles.Ticked());
  SaveSettings(app);
  EXPECT_EQ(ReadFile(settings_path), oversized);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenKeepsWhatItHeld) {
  // A read-only file system; the test runs as root, where permission bits would not stop it.
  const std::string mount_point = dir.Path("ro");
  std::filesystem::create_directory(mount_point);
  if (std::system(("mount -t tmpfs -o size=1m tmpfs " + mount_point + " 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string path = mount_point + "/tarnbeck.ini";
  WriteFile(path, "[Options]\nVerify=0\n");
  ASSERT_EQ(std::system(("mount -o remount,ro " + mount_point).c_str()), 0);
  app.settings_path = path;
  SaveSettings(app);  // returns; nothing reported
  EXPECT_EQ(ReadFile(path), "[Options]\nVerify=0\n");
  EXPECT_EQ(std::system(("umount " + mount_point).c_str()), 0);
}

TEST_F(SettingsFileTest, ACloseDuringACopyStopsTheJobBeforeWriting) {
  const std::string source = MakeSource("a.bin", 8 << 20);
  SetSingleSource(source);
  form.Ed_Destination.SetText(dest_folder);
  fs.on_block = [this](std::int64_t n) {
    if (n == 3) {
      at_block = true;
      while (dialogs.served == 0) std::this_thread::yield();  // until the close waits
    }
  };
  Click();
  while (!at_block) std::this_thread::yield();
  SaveSettings(app);
  EXPECT_FALSE(job.CopyWorker.joinable());
  EXPECT_FALSE(job.SourceHandle);
  EXPECT_FALSE(job.DestHandle);
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
  EXPECT_LT(FileSize(DestPath("a.bin")), 8 << 20);
  const auto doc = settings::IniDocument::Parse(ReadFile(settings_path));
  EXPECT_EQ(doc.Get("Files", "Source"), source);
  EXPECT_EQ(doc.Get("Files", "Destination"), dest_folder);
}

TEST(DriveFixUpTest, OnlyADriveLetterAndAColonWithoutSeparatorGetOne) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const Case& c :
       {Case{"D:file.txt", "D:\\file.txt"}, Case{"C:\\data\\a", "C:\\data\\a"},
        Case{"\\\\server\\share\\a", "\\\\server\\share\\a"}, Case{"C:", "C:\\"}, Case{"ab", "ab"},
        Case{"1:x", "1:x"}, Case{"relative\\a", "relative\\a"}, Case{"", ""}}) {
    EXPECT_EQ(settings::DriveFixUp(c.in, '\\'), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tarnbeck::testing
