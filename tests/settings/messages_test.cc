// The texts in force and the messages made of them, in both built-in languages.
#include "settings/messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/texts.h"

namespace tarnbeck::testing {
namespace {

using engine::Outcome;
using settings::LanguageText;
using settings::Message;

// A copy that failed part way has a message of its own only for a full disk and for a destination
// another program shortened; the other failures are told by the file's status.
TEST(MessagesTest, AFailedCopyHasAMessageOnlyWhenItIsWorthOne) {
  // A Texts object starts with every text empty (see TextsTest below), so a table must be put in
  // force before any message can be built.
  settings::Texts texts;
  texts.UseMessageTable(settings::kEnglishMessages);
  using engine::CopyLoopEnd;
  using engine::FileError;
  using engine::Side;
  using platform::ErrorKind;
  // Each case pairs how the copy loop ended, and with which error, with the expected message; ""
  // means no message of its own.
  struct Case {
    const char* what;
    CopyLoopEnd end;
    std::optional<FileError> error;
    std::string message;
  };
  // Only a full destination disk and a destination changed under the copy give text; a write
  // error, a read error and a stop give "". The shortened-destination message ends with the
  // destination name after a CR, not with the source name.
  const Case cases[] = {
      {"a full disk", CopyLoopEnd::kDestinationFailed,
       FileError{.side = Side::kDestination, .kind = ErrorKind::kDiskFull},
       "Not free space on destination disk"},
      {"a write error", CopyLoopEnd::kDestinationFailed,
       FileError{.side = Side::kDestination, .kind = ErrorKind::kIoError}, ""},
      {"a read error", CopyLoopEnd::kSourceFailed,
       FileError{.side = Side::kSource, .kind = ErrorKind::kIoError}, ""},
      {"shortened by another program", CopyLoopEnd::kDestinationChanged, std::nullopt,
       "Another program shortened the destination while it was being copied; it is not "
       "complete\r/d/a.bin"},
      {"stopped", CopyLoopEnd::kStopped, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // Only the names, the loop end and the error are set; every other field of FileResult keeps
    // its default value.
    engine::FileResult result;
    result.source = "/s/a.bin";
    result.destination = "/d/a.bin";
    result.loop_end = c.end;
    result.error = c.error;
    EXPECT_EQ(settings::FailedCopyMessage(texts, result), c.message) << c.what;
  }
}

// Each outcome is checked in both built-in tables with the fixed names "/s/a.bin" and "/d/a.bin".
// Each name starts a new line after a CR within the table's text.
TEST(MessagesTest, EveryOutcomeHasItsMessageInBothLanguages) {
  struct Case {
    Outcome outcome;
    const settings::MessageTable& table;
    std::string message;
  };
  // OutcomeCopy has no message in either language. An open error shows only the name of the side
  // that failed, and OutcomeNoSpace shows no name at all.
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
      {Outcome::OutcomeSourceNameHasCR, settings::kEnglishMessages,
       "The source file name holds a carriage return (CR) and cannot be copied\r/s/a.bin"},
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
      {Outcome::OutcomeSourceNameHasCR, settings::kRussianMessages,
       "Имя исходного файла содержит символ возврата каретки (CR), копирование невозможно\r"
       "/s/a.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh Texts is made for each case, so a table put in force by an earlier case cannot carry
    // over to the next one.
    settings::Texts texts;
    texts.UseMessageTable(c.table);
    EXPECT_EQ(settings::OutcomeMessage(texts, c.outcome, "/s/a.bin", "/d/a.bin"), c.message);
  }
}

// An open error says why the file could not be opened, on a line of its own after its name, from
// the kind of the system's error and in the language in force; other outcomes have no cause line.
TEST(MessagesTest, AnOpenErrorEndsWithItsCause) {
  using platform::ErrorKind;
  // Each case combines an outcome, the kind of the system's error, a table, and the full message
  // expected.
  struct Case {
    Outcome outcome;
    ErrorKind kind;
    const settings::MessageTable& table;
    std::string message;
  };
  // The cause is the last line, after the file's name. It is taken from the table in force, so the
  // Russian cases get Russian causes.
  const Case cases[] = {
      {Outcome::OutcomeSourceOpenError, ErrorKind::kNotFound, settings::kEnglishMessages,
       "The open error of a source file\r/s/a.bin\rNo such file or folder"},
      {Outcome::OutcomeSourceOpenError, ErrorKind::kIsFolder, settings::kEnglishMessages,
       "The open error of a source file\r/s/a.bin\rIt is a folder"},
      {Outcome::OutcomeSourceOpenError, ErrorKind::kAccessDenied, settings::kEnglishMessages,
       "The open error of a source file\r/s/a.bin\rPermission denied"},
      {Outcome::OutcomeDestOpenError, ErrorKind::kSharingViolation, settings::kEnglishMessages,
       "The open error of the destination file\r/d/a.bin\rThe file is locked by another program"},
      {Outcome::OutcomeDestOpenError, ErrorKind::kNameTooLong, settings::kEnglishMessages,
       "The open error of the destination file\r/d/a.bin\rThe name is too long"},
      {Outcome::OutcomeDestOpenError, ErrorKind::kDeviceGone, settings::kEnglishMessages,
       "The open error of the destination file\r/d/a.bin\r"
       "The device or the network share is no longer there"},
      {Outcome::OutcomeSourceOpenError, ErrorKind::kNotFound, settings::kRussianMessages,
       "Ошибка открытия исходного файла\r/s/a.bin\rНет такого файла или папки"},
      {Outcome::OutcomeSourceOpenError, ErrorKind::kIsFolder, settings::kRussianMessages,
       "Ошибка открытия исходного файла\r/s/a.bin\rЭто папка"},
      {Outcome::OutcomeDestOpenError, ErrorKind::kAccessDenied, settings::kRussianMessages,
       "Ошибка открытия целевого файла\r/d/a.bin\rДоступ запрещён"},
      {Outcome::OutcomeDestOpenError, ErrorKind::kSharingViolation, settings::kRussianMessages,
       "Ошибка открытия целевого файла\r/d/a.bin\rФайл заблокирован другой программой"},
      {Outcome::OutcomeSourceOpenError, ErrorKind::kNameTooLong, settings::kRussianMessages,
       "Ошибка открытия исходного файла\r/s/a.bin\rСлишком длинное имя"},
      {Outcome::OutcomeSourceOpenError, ErrorKind::kDeviceGone, settings::kRussianMessages,
       "Ошибка открытия исходного файла\r/s/a.bin\rУстройство или сетевая папка больше "
       "недоступны"},
      // A kind without a cause of its own adds no line; no other outcome has one.
      {Outcome::OutcomeSourceOpenError, ErrorKind::kTooLarge, settings::kEnglishMessages,
       "The open error of a source file\r/s/a.bin"},
      {Outcome::OutcomeHeadMismatch, ErrorKind::kNotFound, settings::kEnglishMessages,
       "Files /s/a.bin\rand /d/a.bin\rdo not coincide on kept in repair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    settings::Texts texts;
    texts.UseMessageTable(c.table);
    engine::FileResult result;
    result.source = "/s/a.bin";
    result.destination = "/d/a.bin";
    result.outcome = c.outcome;
    // The error's side follows the outcome: the destination for a destination open error, the
    // source otherwise. This matches the name that the message shows.
    result.error = engine::FileError{.side = c.outcome == Outcome::OutcomeDestOpenError
                                                 ? engine::Side::kDestination
                                                 : engine::Side::kSource,
                                     .kind = c.kind};
    // This overload takes the whole FileResult rather than an outcome and two names; the cause
    // comes from the kind in result.error.
    EXPECT_EQ(settings::OutcomeMessage(texts, result), c.message);
  }
  // Every kind of error that can stop an open has a cause in both tables.
  for (const ErrorKind kind :
       {ErrorKind::kNotFound, ErrorKind::kIsFolder, ErrorKind::kSharingViolation,
        ErrorKind::kAccessDenied, ErrorKind::kNameTooLong, ErrorKind::kDeviceGone,
        ErrorKind::kAlreadyExists, ErrorKind::kDiskFull, ErrorKind::kUnsupported,
        ErrorKind::kIoError}) {
    for (const settings::MessageTable* table :
         {&settings::kEnglishMessages, &settings::kRussianMessages}) {
      settings::Texts texts;
      texts.UseMessageTable(*table);
      // On failure the kind is printed as its number, so the message says which kind lacks a text.
      EXPECT_FALSE(settings::CauseText(texts, kind).empty()) << static_cast<int>(kind);
    }
  }
}

// A language file's message section replaces the built-in texts it names, and only those; the
// next table put in force without it has none of them.
TEST(MessagesTest, ReplacedTextsStandForTheTablesOwn) {
  settings::Texts texts;
  // The pairs in the second argument replace the named built-in texts for as long as this table
  // stays in force.
  texts.UseMessageTable(settings::kEnglishMessages,
                        {{Message::Msg_OpenSourceError, "Cannot open the source file"}});
  // This overload takes the error kind directly. The first line is the replaced text, while the
  // cause line still comes from the built-in table.
  EXPECT_EQ(settings::OutcomeMessage(texts, Outcome::OutcomeSourceOpenError, "/s/a.bin", "/d/a.bin",
                                     platform::ErrorKind::kNotFound),
            "Cannot open the source file\r/s/a.bin\rNo such file or folder");
  // A message that the replacements do not name keeps the table's built-in text.
  EXPECT_EQ(texts.Get(Message::Msg_OpenDestError), "The open error of the destination file");
  // Putting the same table in force again without replacements brings the built-in text back, so
  // replacements do not outlive the call that gave them.
  texts.UseMessageTable(settings::kEnglishMessages);
  EXPECT_EQ(texts.Get(Message::Msg_OpenSourceError), "The open error of a source file");
}

// A CR of a name would break a message into lines (the front ends show each CR as a line end): a
// name shows it as the return arrow "↵", and every other byte as it is.
TEST(MessagesTest, ANameHoldingACRStaysOnItsLine) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // Each CR becomes U+21B5, so a name made only of CRs becomes only arrows. A byte above 0x7F
  // passes through unchanged, with no re-encoding, and an empty name stays empty.
  const Case cases[] = {
      {"/s/a\rb", "/s/a\u21B5b"},
      {"\r\r", "\u21B5\u21B5"},
      {"/s/caf\xE9.bin", "/s/caf\xE9.bin"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(settings::ShownName(c.name), c.shown);
  }
  settings::Texts texts;
  texts.UseMessageTable(settings::kEnglishMessages);
  // Even the message about a CR in the name shows that CR as the arrow, so the message keeps
  // exactly two lines.
  EXPECT_EQ(settings::OutcomeMessage(texts, Outcome::OutcomeSourceNameHasCR, "/s/a\rb", "/d/a\rb"),
            "The source file name holds a carriage return (CR) and cannot be copied\r/s/a\u21B5b");
  // Both names are shown with their arrows, and the message keeps its three lines.
  EXPECT_EQ(settings::OutcomeMessage(texts, Outcome::OutcomeAlreadyComplete, "/s/a\rb", "/d/a\rb"),
            "Files /s/a\u21B5b\rand /d/a\u21B5b\rcompletely coincide");
}

// The question puts the folder on a line of its own between two parts of text, while the failure
// message puts it on the last line.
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

// The text is a heading with the count, then each given message after a blank line (a CR pair).
TEST(MessagesTest, TheBoxOfTheFilesNotCopiedAfterTheFirst) {
  const std::vector<std::string> two = {"The open error of a source file\r/s/b.bin",
                                        "The open error of a source file\r/s/c.bin"};
  struct Case {
    const settings::MessageTable& table;
    std::size_t count;
    std::string text;
  };
  // The count is the number of files, not the number of messages passed in. With 2 files and two
  // messages the text ends at the last message. With 199 files and the same two messages,
  // "\r\r..." is added at the end.
  const Case cases[] = {
      {settings::kEnglishMessages, 2, "More files not copied: 2\r\r" + two[0] + "\r\r" + two[1]},
      {settings::kEnglishMessages, 199,
       "More files not copied: 199\r\r" + two[0] + "\r\r" + two[1] + "\r\r..."},
      {settings::kRussianMessages, 2,
       "Ещё не скопировано файлов: 2\r\r" + two[0] + "\r\r" + two[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    settings::Texts texts;
    texts.UseMessageTable(c.table);
    EXPECT_EQ(settings::MoreNotCopiedMessage(texts, c.count, two), c.text);
  }
}

// Get returns "" for a message and for a language text until one is set. Set stores a language
// text, and a later Set of the same one replaces it.
TEST(TextsTest, EmptyUntilSetAndThenTheLastSetValue) {
  settings::Texts texts;
  EXPECT_EQ(texts.Get(Message::Msg_NoSpace), "");
  EXPECT_EQ(texts.Get(LanguageText::BtStrt_Stop), "");
  // Putting a table in force fills the messages only: F_AbortSession, never set, is still ""
  // afterwards.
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
