// The texts in force and the messages made of them, in both built-in languages.
#include "settings/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/texts.h"

namespace tarnbeck::testing {
namespace {

using engine::Outcome;
using settings::LanguageText;
using settings::Message;

TEST(MessagesTest, EveryOutcomeHasItsMessageInBothLanguages) {
  struct Case {
    Outcome outcome;
    const settings::MessageTable& table;
    std::string message;
  };
  const Case cases[] = {
      {Outcome::OutcomeCopy, settings::kEnglishMessages, ""},
      {Outcome::OutcomeAlreadyComplete, settings::kEnglishMessages,
       "Files /s/a.bin\rand /d/a.bin\rcompletely coincide"},
      {Outcome::OutcomeSourceShorter, settings::kEnglishMessages,
       "File /s/a.bin\ris less than /d/a.bin"},
      {Outcome::OutcomeHeadMismatch, settings::kEnglishMessages,
       "Files /s/a.bin\rand /d/a.bin\rdo not coincide on kept in repair"},
      {Outcome::OutcomeSourceOpenError, settings::kEnglishMessages,
       "The open error of a source file\r/s/a.bin"},
      {Outcome::OutcomeDestOpenError, settings::kEnglishMessages,
       "The open error of the destination file\r/d/a.bin"},
      {Outcome::OutcomeNoSpace, settings::kEnglishMessages, "Not free space on destination disk"},
      {Outcome::OutcomeCopy, settings::kRussianMessages, ""},
      {Outcome::OutcomeAlreadyComplete, settings::kRussianMessages,
       "Файлы /s/a.bin\rи /d/a.bin\rполностью совпадают"},
      {Outcome::OutcomeSourceShorter, settings::kRussianMessages,
       "Файл /s/a.bin\rменьше файла /d/a.bin"},
      {Outcome::OutcomeHeadMismatch, settings::kRussianMessages,
       "Файлы /s/a.bin\rи /d/a.bin\rне совпадают по содержимому"},
      {Outcome::OutcomeSourceOpenError, settings::kRussianMessages,
       "Ошибка открытия исходного файла\r/s/a.bin"},
      {Outcome::OutcomeDestOpenError, settings::kRussianMessages,
       "Ошибка открытия целевого файла\r/d/a.bin"},
      {Outcome::OutcomeNoSpace, settings::kRussianMessages, "Нет места на диске-приемнике"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    settings::Texts texts;
    texts.UseMessageTable(c.table);
    EXPECT_EQ(settings::OutcomeMessage(texts, c.outcome, "/s/a.bin", "/d/a.bin"), c.message);
  }
}

TEST(MessagesTest, TheFolderQuestionAndItsFailure) {
  struct Case {
    const settings::MessageTable& table;
    std::string question;
    std::string failure;
  };
  const Case cases[] = {
      {settings::kEnglishMessages, "Destination directory\r/d/new\rnot exist. Create it?",
       "Cannot create directory\r/d/new"},
      {settings::kRussianMessages, "Папка назначения\r/d/new\rне существует. Создать ее?",
       "Не могу создать папку\r/d/new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    settings::Texts texts;
    texts.UseMessageTable(c.table);
    EXPECT_EQ(settings::CreateFolderQuestion(texts, "/d/new"), c.question);
    EXPECT_EQ(settings::FolderNotCreatedMessage(texts, "/d/new"), c.failure);
  }
}

TEST(TextsTest, EmptyUntilSetAndThenTheLastSetValue) {
  settings::Texts texts;
  EXPECT_EQ(texts.Get(Message::Msg_NoSpace), "");
  EXPECT_EQ(texts.Get(LanguageText::BtStrt_Stop), "");
  texts.UseMessageTable(settings::kRussianMessages);
  texts.Set(LanguageText::BtStrt_Stop, "Стоп");
  texts.Set(LanguageText::BtStrt_Start, "Пуск");
  texts.Set(LanguageText::BtStrt_Stop, "Stop");
  EXPECT_EQ(texts.Get(Message::Msg_NoSpace), "Нет места на диске-приемнике");
  EXPECT_EQ(texts.Get(LanguageText::BtStrt_Stop), "Stop");
  EXPECT_EQ(texts.Get(LanguageText::BtStrt_Start), "Пуск");
  EXPECT_EQ(texts.Get(LanguageText::F_AbortSession), "");
}

}  // namespace
}  // namespace tarnbeck::testing
