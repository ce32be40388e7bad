// Languages with real language files: captions, language texts, message tables, switching.
#include "settings/languages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/settings/settings_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::LanguageText;
using engine::Message;
using settings::ApplyLanguage;

class LanguagesTest : public SettingsTest {};

TEST_F(LanguagesTest, EnglishCaptionsAndMessagesFromTheProgramsFile) {
  InstallLanguageFiles();
  ApplyLanguage(app, "English");
  EXPECT_EQ(form.F_Source.Text(), "From:");
  EXPECT_EQ(form.GB_Sound.Text(), " Notification sound ");
  EXPECT_EQ(form.BtExit.Text(), "Exit");
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_EQ(program_texts.Get(LanguageText::BtStrt_Stop), "Stop");
  EXPECT_EQ(program_texts.Get(LanguageText::F_SuccessSession), "Copy complete");
  EXPECT_EQ(program_texts.Get(Message::Msg_NoSpace), "Not free space on destination disk");

  ApplyLanguage(app, "Русский");
  EXPECT_EQ(form.F_Source.Text(), "Откуда:");
  EXPECT_EQ(form.GB_Sound.Text(), " Звуковое оповещение ");
  EXPECT_EQ(form.BtStrt.Text(), "Пуск");
  EXPECT_EQ(program_texts.Get(Message::Msg_NoSpace), "Нет места на диске-приемнике");
}

TEST_F(LanguagesTest, NamesMatchWithoutRegardToLetterCase) {
  InstallLanguageFiles();
  ApplyLanguage(app, "english");
  EXPECT_EQ(form.F_Source.Text(), "From:");
  EXPECT_EQ(program_texts.Get(Message::Msg_And), "and ");
  ApplyLanguage(app, "РУССКИЙ");
  EXPECT_EQ(form.F_Source.Text(), "Откуда:");
  EXPECT_EQ(program_texts.Get(Message::Msg_And), "и ");
}

TEST_F(LanguagesTest, AThirdLanguageBringsItsCaptionsAndTheRussianMessages) {
  WriteFile(language_folder + "/Deutsch.lng",
            "[Deutsch]\nF_Source=Von:\nBtStrt_Start=Los\nBtExit=Ende\n");
  ApplyLanguage(app, "Deutsch");
  EXPECT_EQ(form.F_Source.Text(), "Von:");
  EXPECT_EQ(form.BtExit.Text(), "Ende");
  EXPECT_EQ(form.BtStrt.Text(), "Los");
  EXPECT_EQ(form.F_Destination.Text(), "Куда:") << "a missing key keeps its caption";
  EXPECT_EQ(program_texts.Get(Message::Msg_Files), "Файлы ");
}

TEST_F(LanguagesTest, WithoutAFileNothingChanges) {
  InstallLanguageFiles();
  ApplyLanguage(app, "English");
  std::filesystem::remove(language_folder + "/Русский.lng");
  for (const char* name : {"Русский", ""}) {
    SCOPED_TRACE(name);
    ApplyLanguage(app, name);
    EXPECT_EQ(form.F_Source.Text(), "From:");
    EXPECT_EQ(program_texts.Get(Message::Msg_And), "and ");
  }
}

TEST_F(LanguagesTest, AMissingLanguageTextKeepsItsValue) {
  WriteFile(language_folder + "/One.lng", "[One]\nBtStrt_Start=Go\n");
  WriteFile(language_folder + "/Two.lng", "[Two]\nBtExit=Quit\n");
  ApplyLanguage(app, "Two");
  EXPECT_EQ(form.BtStrt.Text(), "") << "no Start text yet";
  ApplyLanguage(app, "One");
  ApplyLanguage(app, "Two");
  EXPECT_EQ(form.BtStrt.Text(), "Go");
}

TEST_F(LanguagesTest, AWindows1251LanguageFileIsRead) {
  // "[Русский]\r\nF_Source=Откуда?\r\n" in Windows-1251.
  WriteFile(language_folder + "/Русский.lng",
            "[\xD0\xF3\xF1\xF1\xEA\xE8\xE9]\r\nF_Source=\xCE\xF2\xEA\xF3\xE4\xE0?\r\n");
  ApplyLanguage(app, "Русский");
  EXPECT_EQ(form.F_Source.Text(), "Откуда?");
}

TEST_F(LanguagesTest, ASwitchDuringAJobTakesEffectAtOnce) {
  InstallLanguageFiles();
  ApplyLanguage(app, "Русский");
  job.CopyRunning = true;
  form.Cmb_Language.Pick(1);  // the list's handler is wired by the window; here by hand:
  settings::LanguageChanged(app);
  EXPECT_EQ(app.CurrentLanguage, "English");
  EXPECT_EQ(form.BtStrt.Text(), "Stop");
  job.CopyRunning = false;
  form.Cmb_Language.Pick(0);
  settings::LanguageChanged(app);
  EXPECT_EQ(form.BtStrt.Text(), "Пуск");
}

TEST_F(LanguagesTest, AThreadReadingTextsWhileTheLanguageChangesGetsWholeTexts) {
  InstallLanguageFiles();
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string text = program_texts.Get(Message::Msg_DirCreateError);
      if (text != "" && text != "Cannot create directory" && text != "Не могу создать папку") {
        ++torn;
      }
      const std::string stop = program_texts.Get(LanguageText::BtStrt_Stop);
      if (stop != "" && stop != "Stop" && stop != "Стоп") ++torn;
    }
  });
  for (int i = 0; i < 300; ++i) ApplyLanguage(app, i % 2 == 0 ? "English" : "Русский");
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace tarnbeck::testing
