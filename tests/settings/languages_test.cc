// Language files through real files: finding a language's file, the values it gives, and the
// message table of a language name.
#include "settings/languages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/long_path.h"
#include "settings/text_encoding.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using settings::FindLanguageFile;
using settings::LanguageText;
using settings::Message;
using settings::ReadLanguageFile;
using Values = std::vector<std::pair<std::string_view, std::string>>;

// Each test gets a fresh temporary directory. Members are set up in the order they are declared,
// so `dir` must stay above `folder` and `second_folder`, because their initializers call
// `dir.Path`. The constructor body runs after that, so both folders exist before any test writes
// into them.
class LanguagesTest : public ::testing::Test {
 protected:
  LanguagesTest() {
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(second_folder);
  }
  // The program's language file `name` in `folder`; returns its path.
  std::string InstallProgramFile(const std::string& name) {
    // This copies the real file shipped in TARNBECK_LANG_DIR, so the tests check the program's
    // actual texts. With default options, `copy_file` fails if the target already exists, so a
    // test can install each name only once.
    const std::string path = folder + NativePath("/") + name;
    std::filesystem::copy_file(FsPath(std::string(TARNBECK_LANG_DIR) + NativePath("/") + name),
                               FsPath(path));
    return path;
  }
  // The values of the file at `path` for section `name`, which must be readable.
  Values Read(const std::string& path, std::string_view name) {
    // EXPECT rather than ASSERT lets the test go on. An unreadable file then yields empty Values,
    // so the caller's comparison fails with a visible diff instead of stopping.
    const std::optional<Values> values = ReadLanguageFile(fs, path, name);
    EXPECT_TRUE(values.has_value()) << path;
    return values.value_or(Values{});
  }

  TempDir dir;
  const platform::FileSystem& fs = platform::SystemFileSystem();
  std::string folder = dir.Path("lang");
  std::string second_folder = dir.Path("more");
};

// Names match without regard to case, Cyrillic included. The expected path keeps the file's own
// spelling on disk, so "Deutsch" gives ".../deutsch.LNG". A folder named Folder.lng is not taken
// as a language file. An unknown name or an empty name gives an empty path.
TEST_F(LanguagesTest, AFileIsFoundWithoutRegardToLetterCase) {
  const std::string english = InstallProgramFile("English.lng");
  const std::string russian = InstallProgramFile("Русский.lng");
  const std::string other = second_folder + NativePath("/deutsch.LNG");
  WriteFile(other, "[Deutsch]\n");
  std::filesystem::create_directory(folder +
                                    NativePath("/Folder.lng"));  // a folder is no language file
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"English", english}, {"english", english},
      {"ENGLISH", english}, {"Русский", russian},
      {"РУССКИЙ", russian}, {"русский", russian},
      {"Deutsch", other},   {"Français", ""},
      {"Folder", ""},       {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The nonexistent "missing" folder sits in the middle of the list. Lookup must pass over it
    // and still reach `second_folder` for Deutsch.
    EXPECT_EQ(FindLanguageFile(fs, {folder, dir.Path("missing"), second_folder}, c.name), c.path);
  }
}

TEST_F(LanguagesTest, TheFirstFolderWithAFileWins) {
  const std::string first = InstallProgramFile("English.lng");
  WriteFile(second_folder + NativePath("/English.lng"), "[English]\nBtExit=Quit\n");
  // Both folders hold English.lng, so only the order of the list decides which one wins. An empty
  // list gives "".
  EXPECT_EQ(FindLanguageFile(fs, {folder, second_folder}, "English"), first);
  EXPECT_EQ(FindLanguageFile(fs, {second_folder, folder}, "English"),
            second_folder + NativePath("/English.lng"));
  EXPECT_EQ(FindLanguageFile(fs, {}, "English"), "");
}

TEST_F(LanguagesTest, TheProgramsEnglishFileGivesEveryKeyInOrder) {
  const Values values = Read(InstallProgramFile("English.lng"), "English");
  const Values expected = {
      {"F_Source", "From:"},
      {"F_Destination", "To:"},
      {"F_El_Time", "Elapsed:"},
      {"F_Es_Time", "Expected:"},
      {"F_CurrentSpeed", "Current speed:"},
      {"F_AverSpeed", "Average speed:"},
      {"F_IsCopied", "Copied:"},
      {"F_TotalSize", "Total size:"},
      {"F_SuccessSession", "Copy complete"},
      {"F_AbortSession", "Copy not complete"},
      {"GB_Sound", " Notification sound "},
      {"CB_SaveSession", "Save an unfinished job"},
      {"CB_DelSuccessSession", "Forget a completed job"},
      {"CB_VerifyFiles", "Check files before continuing"},
      {"CB_ExitOnEnd", "Exit when done"},
      {"BtStrt_Start", "Start"},
      {"BtStrt_Stop", "Stop"},
      {"BtExit", "Exit"},
      {"F_WaitSource", "Waiting for the source to come back"},
      {"F_WaitDestination", "Waiting for the destination to come back"},
      {"F_WaitAnswer", "Waiting for the device or the share to answer"},
  };
  // The comparison is exact. Adding, dropping or rewording a key in the shipped English file, or
  // moving it, breaks this test.
  EXPECT_EQ(values, expected);
}

TEST_F(LanguagesTest, ASectionIsMatchedWithoutRegardToLetterCase) {
  const std::string russian = InstallProgramFile("Русский.lng");
  for (const char* name : {"Русский", "РУССКИЙ"}) {
    SCOPED_TRACE(name);
    const Values values = Read(russian, name);
    // ASSERT here keeps `front()` from being called on an empty result.
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), (std::pair<std::string_view, std::string>{"F_Source", "Откуда:"}));
  }
}

TEST_F(LanguagesTest, OnlyTheKeysOfItsOwnSectionThatTheFileHoldsAreGiven) {
  const std::string path = folder + NativePath("/Deutsch.lng");
  WriteFile(path,
            "[Deutsch]\nBtExit=Ende\nF_Source=Von:\nUnknown=x\nBtStrt_Start=Los\n"
            "[English]\nF_Destination=To:\n");
  // Values come in the fixed key order, not the file's order. The file lists BtExit, F_Source,
  // BtStrt_Start, and the result is F_Source, BtStrt_Start, BtExit. "Unknown" is dropped, and
  // F_Destination from the [English] section is not taken.
  EXPECT_EQ(Read(path, "Deutsch"),
            (Values{{"F_Source", "Von:"}, {"BtStrt_Start", "Los"}, {"BtExit", "Ende"}}));
  // A readable file without the section still has a value, an empty list. `Read` would flag a
  // missing value.
  EXPECT_EQ(Read(path, "Français"), Values{});
}

// The message section: each key that names a message replaces it, in a value's usual form
// (quotes keep blanks); unknown keys and a missing section give nothing, and the program's English
// file names only the texts it says in plainer English.
TEST_F(LanguagesTest, TheMessageSectionGivesTheMessagesItNames) {
  const std::string path = folder + NativePath("/Deutsch.lng");
  WriteFile(path,
            "[Deutsch]\nBtExit=Ende\n[messages]\nMsg_Files=\"Dateien \"\nMsg_Nothing=x\n"
            "Msg_NoSpace=Kein Platz\n");
  EXPECT_EQ(settings::ReadLanguageMessages(fs, path),
            (settings::MessageOverrides{{settings::Message::Msg_Files, "Dateien "},
                                        {settings::Message::Msg_NoSpace, "Kein Platz"}}));
  // Rewriting the same file without [messages] must give no overrides. A missing file, on the next
  // line, gives an empty result too, not an error.
  WriteFile(path, "[Deutsch]\nBtExit=Ende\n");
  EXPECT_TRUE(settings::ReadLanguageMessages(fs, path).empty());
  EXPECT_TRUE(settings::ReadLanguageMessages(fs, folder + NativePath("/Missing.lng")).empty());

  const settings::MessageOverrides english =
      settings::ReadLanguageMessages(fs, InstallProgramFile("English.lng"));
  std::vector<std::string_view> named;
  for (const auto& [message, text] : english) {
    // Indexing `kMessageKeys` by the enum value turns each override back into its key name. So the
    // expected list checks both which messages the English file names and their order.
    named.push_back(settings::kMessageKeys[static_cast<std::size_t>(message)]);
  }
  EXPECT_EQ(named, (std::vector<std::string_view>{
                       "Msg_Coincide", "Msg_IsLess", "Msg_NotCoincide", "Msg_OpenSourceError",
                       "Msg_OpenDestError", "Msg_ListError", "Msg_DestDir", "Msg_DestNotExist",
                       "Msg_DirCreateError", "Msg_NoSpace"}));
  // The shipped Russian file overrides no message.
  EXPECT_TRUE(settings::ReadLanguageMessages(fs, InstallProgramFile("Русский.lng")).empty());
}

// The limit counts characters, not bytes. Each "ж" is two bytes in UTF-8, so 2047 of them make
// 4094 bytes and are kept whole, while the "ёлка" after them is cut. F_Destination, at exactly
// 2047 characters, is kept. The 3000 ASCII 'x' are cut to 2047.
TEST_F(LanguagesTest, AValueIsCutAfter2047Characters) {
  const std::string path = folder + NativePath("/Long.lng");
  const std::string cyrillic_2047 = [] {
    std::string text;
    for (int i = 0; i < 2047; ++i) text += "ж";
    return text;
  }();
  WriteFile(path, "[Long]\nF_Source=" + cyrillic_2047 + "ёлка\nF_Destination=" + cyrillic_2047 +
                      "\nBtExit=" + std::string(3000, 'x') + "\n");
  EXPECT_EQ(Read(path, "Long"), (Values{{"F_Source", cyrillic_2047},
                                        {"F_Destination", cyrillic_2047},
                                        {"BtExit", std::string(2047, 'x')}}));
}

TEST_F(LanguagesTest, AWindows1251FileIsRead) {
  // "[Русский]\r\nF_Source=Откуда?\r\n" in Windows-1251.
  const std::string path = folder + NativePath("/Русский.lng");
  // The bytes are Windows-1251 with CRLF line ends. The result must be UTF-8 text with the
  // carriage return removed, and the section must match the UTF-8 name passed in.
  WriteFile(path, "[\xD0\xF3\xF1\xF1\xEA\xE8\xE9]\r\nF_Source=\xCE\xF2\xEA\xF3\xE4\xE0?\r\n");
  EXPECT_EQ(Read(path, "Русский"), (Values{{"F_Source", "Откуда?"}}));
}

TEST_F(LanguagesTest, AFileThatCannotBeReadGivesNothing) {
  // A missing file and a folder both give no value at all. This differs from a readable file that
  // lacks the section, which gives an empty list.
  EXPECT_FALSE(ReadLanguageFile(fs, folder + NativePath("/Missing.lng"), "Missing").has_value());
  EXPECT_FALSE(ReadLanguageFile(fs, folder, "lang").has_value()) << "a folder";
}

TEST(LanguageFoldersTest, TheProgramsFolderThenTheInstalledLanguageFolder) {
  const platform::FileSystem& fs = platform::SystemFileSystem();
  const std::string folder = platform::FolderOf(fs.ExecutablePath());
  ASSERT_FALSE(folder.empty());
  // The second folder is built from the executable's folder plus "/../share/tarnbeck/lang". The
  // expected string keeps the ".." as written, so the path is compared unnormalized.
  EXPECT_EQ(settings::LanguageFolders(fs),
            (std::vector<std::string>{folder, folder + NativePath("/../share/tarnbeck/lang")}));
}

TEST(LanguageTextOfKeyTest, OnlyTheFourLanguageTextsAreNoControls) {
  struct Case {
    std::string_view key;
    std::optional<LanguageText> text;
  };
  // Unlike file and section lookup, this lookup is case-sensitive: "btstrt_start" maps to nothing.
  const Case cases[] = {
      {"BtStrt_Start", LanguageText::BtStrt_Start},
      {"BtStrt_Stop", LanguageText::BtStrt_Stop},
      {"F_SuccessSession", LanguageText::F_SuccessSession},
      {"F_AbortSession", LanguageText::F_AbortSession},
      {"F_Source", std::nullopt},
      {"BtExit", std::nullopt},
      {"btstrt_start", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    EXPECT_EQ(settings::LanguageTextOfKey(c.key), c.text);
  }
  // Counting over every key in `kLanguageKeys` proves no key outside the four above maps to a
  // LanguageText. It also proves their number equals `kLanguageTextCount`.
  int language_texts = 0;
  for (const std::string_view key : settings::kLanguageKeys) {
    if (settings::LanguageTextOfKey(key)) ++language_texts;
  }
  EXPECT_EQ(language_texts, static_cast<int>(settings::kLanguageTextCount));
}

TEST(UseMessagesOfTest, EnglishInAnyLetterCaseElseRussian) {
  struct Case {
    std::string_view name;
    std::string_view and_text;
  };
  // Only "English" in any letter case selects English messages. A trailing blank is not trimmed,
  // so "English " falls back to Russian, as do any other name and the empty name.
  const Case cases[] = {
      {"English", "and "}, {"english", "and "}, {"ENGLISH", "and "}, {"Русский", "и "},
      {"Deutsch", "и "},   {"", "и "},          {"English ", "и "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // A fresh Texts for each case keeps one case's messages from carrying into the next. Msg_And
    // serves as the probe for which language was applied.
    settings::Texts texts;
    settings::UseMessagesOf(texts, c.name);
    EXPECT_EQ(texts.Get(Message::Msg_And), c.and_text);
  }
}

}  // namespace
}  // namespace tarnbeck::testing
