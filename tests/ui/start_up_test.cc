// Start-up from the settings file and the command line, with real files.
#include "ui/start_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"

namespace tarnbeck::testing {
namespace {

using ui::StartUp;

// The variable naming the temporary folder, the one folder where the program takes list files.
#ifdef _WIN32
constexpr char kTempFolderVariable[] = "TMP";
#else
constexpr char kTempFolderVariable[] = "TMPDIR";
#endif

class StartUpTest : public UiTest {
 protected:
  StartUpTest() {
    InstallLanguageFiles();
    app.locale_language = "ru";
  }

  // A saved job of three files in the settings file.
  void SaveThreeFileJob() {
    WriteFile(app.settings_path, "[Files]\nSource=" + NativePath(source_folder + "/") +
                                     "%0Da.bin%0Db.bin%0Dc.bin\nDestination=/saved/dest\n");
  }
  // A source file of `size` bytes in the source folder; returns its path.
  std::string MakeSource(const std::string& name, std::int64_t size) {
    return MakeFile("from/" + name, size);
  }
  // How the box shows the saved job: every path in quotes.
  std::string SavedJobBox() const {
    std::string box;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
      box += "\"" + NativePath(source_folder + "/" + name) + "\"";
    }
    return box;
  }
  std::string DestPath(const std::string& name) const {
    return NativePath(dest_folder + "/" + name);
  }

  std::string temp_folder = MakeFolder("tmp");
  std::string source_folder = MakeFolder("from");
  std::string dest_folder = MakeFolder("to");
  ScopedEnv tmpdir{kTempFolderVariable, temp_folder};
};

TEST_F(StartUpTest, NoParametersAndNoSettingsFile) {
  StartUp(ui, {});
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
  EXPECT_EQ(form.BtStrt.Text(), "Пуск");
  EXPECT_EQ(texts.Get(settings::Message::Msg_And), "и ");
  EXPECT_FALSE(job.JobActive());
}

// Without a saved language, the first start speaks the user's: Russian for a Russian locale,
// English for any other, when its file is there (else the built-in Russian). A saved language
// always wins.
TEST_F(StartUpTest, AFirstStartSpeaksTheLanguageOfTheLocale) {
  struct Case {
    const char* locale;
    const char* settings;  // nullptr: no settings file
    bool english_file;     // English.lng is there
    std::string language;
    std::string start;
  };
  const Case cases[] = {
      {"ru", nullptr, true, "Русский", "Пуск"},
      {"en", nullptr, true, "English", "Start"},
      {"de", nullptr, true, "English", "Start"},
      {"", nullptr, true, "English", "Start"},
      {"en", nullptr, false, "Русский", "Пуск"},
      {"en", "[Options]\nVerify=1\n", true, "English", "Start"},  // no language saved
      {"en", "[Options]\nLanguage=Русский\n", true, "Русский", "Пуск"},
      {"ru", "[Options]\nLanguage=English\n", true, "English", "Start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.settings ? " with settings" : "") +
                 (c.english_file ? "" : " without English.lng"));
    const std::string folder = InstallLanguageFiles();
    if (!c.english_file) std::filesystem::remove(FsPath(NativePath(folder + "/English.lng")));
    std::filesystem::remove(app.settings_path);
    if (c.settings != nullptr) WriteFile(app.settings_path, c.settings);
    app.locale_language = c.locale;
    StartUp(ui, {});
    EXPECT_EQ(app.CurrentLanguage, c.language);
    EXPECT_EQ(form.Cmb_Language.CurrentIndex(), c.language == "English" ? 1 : 0);
    EXPECT_EQ(form.BtStrt.Text(), c.start);
    EXPECT_EQ(form.BtStrt.Hint(), c.language == "English" ? "Choose the files to copy"
                                                          : "Выберите файлы для копирования");
  }
}

TEST_F(StartUpTest, TheSavedJobIsShownWithEveryPathInQuotes) {
  SaveThreeFileJob();
  StartUp(ui, {});
  EXPECT_EQ(app.sources.Count(), 3);
  EXPECT_EQ(form.Ed_Source.Text(), SavedJobBox());
  EXPECT_EQ(form.Ed_Destination.Text(), "/saved/dest");
}

TEST_F(StartUpTest, TheLanguageOfTheSettingsFileIsPutInForce) {
  struct Case {
    std::string line;
    int index;
    std::string from_caption;
    std::string and_text;
  };
  const Case cases[] = {
      {"Language=English", 1, "From:", "and "},
      {"Language=english", 1, "From:", "and "},
      {"Language=ENGLISH", 1, "From:", "and "},
      {"Language=Русский", 0, "Откуда:", "и "},
      // No language saved: the built-in one.
      {"Sound=", 0, "Откуда:", "и "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFile(app.settings_path, "[Options]\n" + c.line + "\n");
    // What the previous case left.
    form.Cmb_Language.SetCurrentIndex(1 - c.index);
    form.F_Source.SetText("");
    texts.UseMessageTable(c.index == 1 ? settings::kRussianMessages : settings::kEnglishMessages);
    StartUp(ui, {});
    EXPECT_EQ(form.Cmb_Language.CurrentIndex(), c.index);
    EXPECT_EQ(form.F_Source.Text(), c.from_caption);
    EXPECT_EQ(texts.Get(settings::Message::Msg_And), c.and_text);
  }
}

TEST_F(StartUpTest, OneParameterBecomesTheSourceInItsFullForm) {
  SaveThreeFileJob();
  const std::string source = MakeSource("one.bin", 10);
  const std::string typed = NativePath(source_folder + "/./x/../one.bin");
  StartUp(ui, {typed});
  EXPECT_EQ(app.sources.Get().text, source);
  EXPECT_EQ(app.sources.Count(), 1);
  EXPECT_EQ(form.Ed_Source.Text(), source);
  EXPECT_EQ(form.Ed_Destination.Text(), "/saved/dest") << "the saved destination stays";
}

TEST_F(StartUpTest, CommandLinesOfASourceAndADestination) {
  // A job that ends complete would otherwise forget itself and close the window.
  form.CB_DelSuccessSession.SetTicked(false);
  form.CB_ExitOnEnd.SetTicked(false);
  const std::string source = MakeSource("a.bin", 100'000);
  struct Case {
    const char* what;
    std::vector<std::string> parameters;
    bool starts;
    bool closes;
    std::string destination_box;
  };
  const std::string missing = NativePath(source_folder + "/missing.bin");
  const Case cases[] = {
      {"source and folder", {source, dest_folder}, false, false, dest_folder},
      {"/start", {source, dest_folder, "/start"}, true, false, dest_folder},
      {"/START", {source, dest_folder, "/START"}, true, false, dest_folder},
      {"/StArT", {source, dest_folder, "/StArT"}, true, false, dest_folder},
      {"another third word", {source, dest_folder, "/go"}, false, false, dest_folder},
      {"four parameters", {source, dest_folder, "/START", "x"}, false, false, dest_folder},
      {"a missing destination", {source, dir.Path("nowhere"), "/START"}, false, false, ""},
      {"a missing source", {missing, dest_folder, "/START"}, false, true, ""},
      {"a folder as source", {source_folder, dest_folder}, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveThreeFileJob();
    std::filesystem::remove(DestPath("a.bin"));
    const auto closes_before = form.window.CloseRequestCount();
    StartUp(ui, c.parameters);
    WaitForJobEnd();  // at once when none started
    EXPECT_EQ(std::filesystem::exists(DestPath("a.bin")), c.starts);
    if (c.starts) {
      EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
    }
    EXPECT_EQ(form.window.CloseRequestCount() - closes_before, c.closes ? 1u : 0u);
    EXPECT_EQ(form.Ed_Destination.Text(), c.destination_box);
    if (!c.closes) {
      EXPECT_EQ(app.sources.Get().text, source) << "the saved job is dropped";
      EXPECT_EQ(app.sources.Count(), 1);
      EXPECT_EQ(form.Ed_Source.Text(), source);
    }
  }
}

// A CR separates the items of a source list: a command-line source whose name holds one is refused
// with a message, never split into other names ("a" CR "b" as "a", "b" or "ab").
TEST_F(StartUpTest, ASourceNameHoldingACRIsRefusedAndNeverSplit) {
  form.CB_ExitOnEnd.SetTicked(false);
  const std::string refused = MakeFileNamedWithCR("from/a\rb", 100);
  for (const char* decoy : {"a", "b", "ab"}) MakeSource(decoy, 10);
  const std::string saved_box = SavedJobBox();
  struct Case {
    const char* what;
    std::vector<std::string> parameters;
    bool closes;             // nothing was taken from a command line of a job
    std::string source_box;  // the saved job's stays when only a source was given
  };
  const Case cases[] = {
      {"the source alone", {refused}, false, saved_box},
      {"a source and a folder", {refused, dest_folder}, true, ""},
      {"/START", {refused, dest_folder, "/START"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveThreeFileJob();
    const auto messages_before = dialogs.Messages().size();
    const auto closes_before = form.window.CloseRequestCount();
    StartUp(ui, c.parameters);
    WaitForJobEnd();  // at once when none started
    ASSERT_EQ(dialogs.Messages().size(), messages_before + 1);
    EXPECT_EQ(dialogs.Messages().back().text,
              "Имя исходного файла содержит символ возврата каретки (CR), копирование "
              "невозможно\r" +
                  NativePath(source_folder + "/a\u21B5b"));
    EXPECT_EQ(form.Ed_Source.Text(), c.source_box);
    EXPECT_EQ(app.sources.Get().text.find(refused), std::string::npos);
    EXPECT_EQ(form.window.CloseRequestCount() - closes_before, c.closes ? 1u : 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dest_folder)) << "a file was copied";
  }
}

// With "/START" the program's exit status answers for the job: it failed unless every item of the
// last job ended complete. Each case starts a program (a presenter) of its own.
struct StartRequestCase {
  const char* name;
  // The command line; {S} a source file, {M} a missing file, {R} a name holding a CR, {L} a list
  // file of three files whose second is missing, {D} the destination folder, {N} a missing
  // folder.
  std::vector<std::string> parameters;
  bool stop;    // the job is stopped at its first block
  bool failed;  // StartRequestFailed afterwards
};

class StartRequestTest : public StartUpTest,
                         public ::testing::WithParamInterface<StartRequestCase> {};

TEST_P(StartRequestTest, TheLastJobAnswersForTheStartRequest) {
  form.CB_ExitOnEnd.SetTicked(false);
  form.CB_DelSuccessSession.SetTicked(false);
  const std::string source = MakeSource("a.bin", 3 << 20);
  const std::string list = NativePath(temp_folder + "/x.tmp");
  const std::string last = MakeSource("b.bin", 10);
  WriteFile(list,
            source + "\r\n" + NativePath(source_folder + "/missing.bin") + "\r\n" + last + "\r\n");
  const std::map<std::string, std::string> named = {
      {"{S}", source},
      {"{M}", NativePath(source_folder + "/missing.bin")},
      {"{R}", MakeFileNamedWithCR("from/a\rb", 10)},
      {"{L}", list},
      {"{D}", dest_folder},
      {"{N}", dir.Path("nowhere")},
  };
  std::vector<std::string> parameters;
  for (const std::string& p : GetParam().parameters) {
    parameters.push_back(named.contains(p) ? named.at(p) : p);
  }
  if (GetParam().stop) HoldTheCopyAtItsFirstBlock();
  StartUp(ui, parameters);
  if (GetParam().stop) {
    ASSERT_TRUE(gate.WaitForArrival());
    job.StartStopClick();
    gate.Release();
  }
  WaitForJobEnd();
  EXPECT_EQ(job.StartRequestFailed(), GetParam().failed);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartRequestTest,
    ::testing::Values(StartRequestCase{"Complete", {"{S}", "{D}", "/START"}, false, false},
                      StartRequestCase{"NoStartRequested", {"{S}", "{D}"}, false, false},
                      StartRequestCase{"MissingSource", {"{M}", "{D}", "/START"}, false, true},
                      StartRequestCase{"MissingFolder", {"{S}", "{N}", "/START"}, false, true},
                      StartRequestCase{"NameWithCR", {"{R}", "{D}", "/START"}, false, true},
                      StartRequestCase{"AnItemNotComplete", {"{L}", "{D}", "/START"}, false, true},
                      StartRequestCase{"Stopped", {"{S}", "{D}", "/START"}, true, true}),
    [](const ::testing::TestParamInfo<StartRequestCase>& row) { return row.param.name; });

TEST_F(StartUpTest, ListFilesOfTheTemporaryFolder) {
  const std::string a = MakeSource("a.bin", 10);
  const std::string b = MakeSource("b.bin", 20);
  const std::string list =
      NativePath(source_folder + "/missing-1\r\n" + source_folder + "/missing-2\r\n") + a + "\r\n" +
      b + "\r\n";
  struct Case {
    const char* what;
    std::string path;
    std::string contents;
    std::string source_list;
    int count;
  };
  std::filesystem::create_directory(FsPath(NativePath(temp_folder + "/sub")));
  const std::string listed = NativePath(source_folder + "/");
  const auto in_temp = [this](const std::string& name) {
    return NativePath(temp_folder + "/" + name);
  };
  const Case cases[] = {
      {"x.tmp", in_temp("x.tmp"), list, listed + "\ra.bin\rb.bin", 2},
      {"X.TMP", in_temp("X.TMP"), list, listed + "\ra.bin\rb.bin", 2},
      {"one file", in_temp("one.tmp"), a + "\r\n", listed + "\ra.bin", 1},
      {"x.txt is a plain source", in_temp("x.txt"), list, in_temp("x.txt"), 1},
      {"a subfolder is no list", in_temp("sub/x.tmp"), list, in_temp("sub/x.tmp"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.path, c.contents);
    StartUp(ui, {c.path, dest_folder});
    EXPECT_EQ(app.sources.Get().text, c.source_list);
    EXPECT_EQ(app.sources.Count(), c.count);
    EXPECT_EQ(form.Ed_Destination.Text(), dest_folder);
    std::filesystem::remove(FsPath(c.path));
  }
  // A list of one file shows its full path without quotes.
  WriteFile(in_temp("one.tmp"), a + "\r\n");
  StartUp(ui, {in_temp("one.tmp"), dest_folder});
  EXPECT_EQ(form.Ed_Source.Text(), a);
  // Every file of the list is copied.
  WriteFile(in_temp("x.tmp"), list);
  StartUp(ui, {in_temp("x.tmp"), dest_folder, "/START"});
  WaitForJobEnd();
  EXPECT_TRUE(SameContents(a, DestPath("a.bin")));
  EXPECT_TRUE(SameContents(b, DestPath("b.bin")));
}

TEST_F(StartUpTest, AListThatCannotBeReadIsReportedAndTheDestinationStillTaken) {
  const std::string list = NativePath(temp_folder + "/x.tmp");
  const std::string a = MakeSource("a.bin", 1);
  struct Case {
    const char* what;
    bool too_large;
  };
  for (const Case& c : {Case{"too large", true}, Case{"unreadable", false}}) {
    SCOPED_TRACE(c.what);
    WriteFile(list, a + "\r\n");
    if (c.too_large) {
      // Sparse: nothing written.
      std::filesystem::resize_file(FsPath(list), ui::kMaxListFileBytes + 1);
    } else {
      files.unreadable_file = list;
    }
    const auto messages_before = dialogs.Messages().size();
    StartUp(ui, {list, dest_folder});
    ASSERT_EQ(dialogs.Messages().size(), messages_before + 1);
    EXPECT_EQ(dialogs.Messages().back().text, "Не могу создать список файлов");
    EXPECT_EQ(form.Ed_Source.Text(), "");
    EXPECT_EQ(app.sources.Get().text, "");
    EXPECT_EQ(form.Ed_Destination.Text(), dest_folder);
    EXPECT_EQ(form.window.CloseRequestCount(), 0u);
  }
}

TEST_F(StartUpTest, TypingInTheSourceBoxMakesTheListOneEntry) {
  SaveThreeFileJob();
  StartUp(ui, {});
  form.Ed_Source.SetTypedHandler(
      [this](const std::string& text_after) { ui::SourceTyped(app, text_after); });
  const std::string text_after = form.Ed_Source.Text() + "x";
  form.Ed_Source.Type(text_after);
  EXPECT_EQ(app.sources.Get().text, text_after);
  EXPECT_EQ(app.sources.Count(), 1);
  // Text the program sets is no typing.
  form.Ed_Source.SetText("/set/by/program");
  EXPECT_EQ(app.sources.Get().text, text_after);
}

}  // namespace
}  // namespace tarnbeck::testing
