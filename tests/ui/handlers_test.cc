// The window's handlers against the model and real files: the source dialog's folder and result,
// browsing, the Start and play buttons' enabled states, the status strip and the e-mail link.
#include "ui/handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/source_list.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"

namespace tarnbeck::testing {
namespace {

constexpr char kCR = engine::kCR;

// The root of a file system, as a full path names it.
#ifdef _WIN32
const std::string kRoot = "C:\\";
#else
const std::string kRoot = "/";
#endif

// Joins a folder and names the way the file dialog gives several files.
std::string DialogResult(const std::string& folder, const std::vector<std::string>& names) {
  std::string result = folder;
  for (const std::string& name : names) result += kCR + name;
  return result;
}

TEST(SourceListFromDialogTest, FolderGetsOneSeparatorBeforeTheNames) {
  struct Case {
    std::string result;
    std::string text;
    int count;
  };
  const std::vector<Case> cases = {
      {NativePath("/data/a.txt"), NativePath("/data/a.txt"), 1},
      {DialogResult(NativePath("/data"), {"a.txt"}), DialogResult(NativePath("/data/"), {"a.txt"}),
       1},
      {DialogResult(NativePath("/data"), {"a.txt", "b.txt"}),
       DialogResult(NativePath("/data/"), {"a.txt", "b.txt"}), 2},
      // The root already ends in the separator: no second one.
      {DialogResult(kRoot, {"a.txt", "b.txt", "c"}), DialogResult(kRoot, {"a.txt", "b.txt", "c"}),
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(ui::SourceListFromDialog(c.result), (engine::SourceListText{c.text, c.count}));
  }
}

// Files "exist" in the root without being there: the one case real files cannot give here.
class RootFileSystem final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  bool FileExists(const std::string& path) const override {
    return path == kRoot + "a.txt" || target().FileExists(path);
  }
};

TEST_F(UiTest, SourceDialogOpensWhereTheFirstItemIsElseInTheBoxFolderElseAtHome) {
  const std::string from = MakeFolder("from");
  const std::string a = MakeFile("from/a.txt");
  const std::string other = MakeFolder("other");
  const std::string folder_list = DialogResult(NativePath(from + "/"), {"a.txt", "missing.txt"});
  const std::string missing_list = DialogResult(NativePath(from + "/"), {"missing.txt", "a.txt"});
  const RootFileSystem fs(platform::SystemFileSystem());
  struct Case {
    std::string list;
    int count;
    std::string box;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {a, 1, a, from},
      {a, 1, other, from},  // the list wins over the box
      {folder_list, 2, other, from},
      {kRoot + "a.txt", 1, "", kRoot},
      {missing_list, 2, other, other},  // item 1 is missing: the box's folder
      {dir.Path("missing.txt"), 1, other, other},
      {from, 1, from, from},                     // a folder is no file: the box's folder
      {missing_list, 2, a, ui.fallback_folder},  // a file in the box is no folder
      {"", 1, "", ui.fallback_folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " | " + c.box);
    EXPECT_EQ(ui::SourceDialogFolder(c.list, c.count, c.box, fs, ui.fallback_folder), c.folder);
  }
}

TEST_F(UiTest, BrowseSourceTakesOneFileAsItIs) {
  const std::string a = MakeFile("a.txt");
  dialogs.file_answers = {a};

  ui::BrowseSource(ui);

  EXPECT_EQ(dialogs.file_dialog_folders, std::vector<std::string>{ui.fallback_folder});
  EXPECT_EQ(app.sources.Get().text, a);
  EXPECT_EQ(app.sources.Count(), 1);
  EXPECT_EQ(form.Ed_Source.Text(), a);
}

TEST_F(UiTest, BrowseSourceTakesSeveralFilesAndQuotesThemInTheBox) {
  const std::string from = MakeFolder("from");
  MakeFile("from/a.txt");
  MakeFile("from/b.txt");
  dialogs.file_answers = {DialogResult(from, {"a.txt", "b.txt"}), std::nullopt};

  ui::BrowseSource(ui);

  EXPECT_EQ(app.sources.Get().text, DialogResult(NativePath(from + "/"), {"a.txt", "b.txt"}));
  EXPECT_EQ(app.sources.Count(), 2);
  EXPECT_EQ(form.Ed_Source.Text(),
            "\"" + NativePath(from + "/a.txt") + "\"\"" + NativePath(from + "/b.txt") + "\"");

  // The next run opens where the first file is.
  ui::BrowseSource(ui);
  EXPECT_EQ(dialogs.file_dialog_folders, (std::vector<std::string>{ui.fallback_folder, from}));
}

TEST_F(UiTest, CancelledSourceDialogKeepsTheJobAndEmptiesTheValueLabels) {
  const std::string list = DialogResult(NativePath(dir.path() + "/"), {"a.txt", "b.txt"});
  app.sources.Set(list, 2);
  form.Ed_Source.SetText(engine::FormatSourceBox(list, 2));
  const std::string box = form.Ed_Source.Text();
  for (model::Label* label : {&form.V_El_Time, &form.V_Es_Time, &form.V_CurrentSpeed,
                              &form.V_AverSpeed, &form.V_IsCopied, &form.V_TotalSize}) {
    label->SetText("1:00");
  }
  dialogs.file_answers = {std::nullopt};

  ui::BrowseSource(ui);

  EXPECT_EQ(app.sources.Get().text, list);
  EXPECT_EQ(app.sources.Count(), 2);
  EXPECT_EQ(form.Ed_Source.Text(), box);
  EXPECT_EQ(ValueLabels(), std::vector<std::string>(6, ""));
}

TEST_F(UiTest, BrowseDestinationTakesTheChosenFolderAndACancelChangesNothing) {
  const std::string to = MakeFolder("to");
  dialogs.folder_answers = {to, std::nullopt};

  ui::BrowseDestination(ui);
  EXPECT_EQ(form.Ed_Destination.Text(), to);
  ui::BrowseDestination(ui);
  EXPECT_EQ(form.Ed_Destination.Text(), to);
}

TEST_F(UiTest, SoundChoiceEnablesPlayOnlyForOneExistingFile) {
  form.Ed_Sound.SetChangeHandler([this] { ui::SoundChanged(ui); });
  const std::string ding = MakeFile("sounds/ding.wav");
  MakeFile("sounds/dong.wav");
  const std::string several = DialogResult(ui.sounds_folder, {"ding.wav", "dong.wav"});
  dialogs.file_answers = {ding, several, std::nullopt};

  ui::BrowseSound(ui);
  EXPECT_EQ(form.Ed_Sound.Text(), ding);
  EXPECT_TRUE(form.BtPlay.Enabled());

  // Several files: the result goes into the box unchanged, and names no file.
  ui::BrowseSound(ui);
  EXPECT_EQ(form.Ed_Sound.Text(), several);
  EXPECT_FALSE(form.BtPlay.Enabled());

  ui::BrowseSound(ui);  // cancelled
  EXPECT_EQ(form.Ed_Sound.Text(), several);
  EXPECT_EQ(dialogs.file_dialog_folders, std::vector<std::string>(3, ui.sounds_folder));
}

// Start is enabled only for an existing first file; while it is not, its hint says why, and so
// does the status strip (which otherwise is cleared) unless the box is empty.
TEST_F(UiTest, SourceChangeEnablesStartOnlyForAnExistingFirstFileAndSaysWhyNot) {
  form.Ed_Source.SetChangeHandler([this] { ui::SourceChanged(ui); });
  const std::string from = MakeFolder("from");
  const std::string a = MakeFile("from/a.txt");
  const std::string is_folder = "The source is a folder: choose the files in it";
  const std::string missing = "The source file does not exist";
  struct Case {
    std::string list;
    int count;
    bool enabled;
    std::string hint;
    std::string strip;
  };
  const std::vector<Case> cases = {
      {a, 1, true, "", ""},
      {from, 1, false, is_folder, is_folder},  // a folder is no file
      {dir.Path("missing.txt"), 1, false, missing, missing},
      {DialogResult(NativePath(from + "/"), {"a.txt", "missing.txt"}), 2, true, "", ""},
      {DialogResult(NativePath(from + "/"), {"missing.txt", "a.txt"}), 2, false, missing, missing},
      {"", 1, false, "Choose the files to copy", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Something else in the box first, so that the setting below is always a change.
    form.Ed_Source.SetText("\x01");
    form.Pn_File.SetText("Not copied");
    form.Pn_File.SetBackground(model::kRed);
    form.V_FilePercent.SetText("40%");
    form.BtStrt.SetEnabled(!c.enabled);
    app.sources.Set(c.list, c.count);
    form.Ed_Source.SetText(engine::FormatSourceBox(c.list, c.count));

    EXPECT_EQ(form.BtStrt.Enabled(), c.enabled);
    EXPECT_EQ(form.BtStrt.Hint(), c.hint);
    EXPECT_EQ(form.Pn_File.Text(), c.strip);
    EXPECT_EQ(form.Pn_File.Background(), model::kSystemColour);
    EXPECT_EQ(form.V_FilePercent.Text(), "");
  }
}

TEST_F(UiTest, SingleSourceIsTestedByTheBoxText) {
  // A single source is judged by what the box shows, whatever the list holds.
  const std::string a = MakeFile("a.txt");
  app.sources.Set(dir.Path("missing.txt"), 1);
  form.Ed_Source.SetText(a);
  ui::SourceChanged(ui);
  EXPECT_TRUE(form.BtStrt.Enabled());
}

TEST_F(UiTest, PlayPlaysTheSoundBoxFileWhenItExists) {
  const std::string ding = MakeFile("sounds/ding.wav");
  form.Ed_Sound.SetText(dir.Path("missing.wav"));
  ui::PlayClick(ui);
  form.Ed_Sound.SetText(ding);
  ui::PlayClick(ui);
  job.WaitForSoundAside();  // the sound plays aside
  EXPECT_EQ(sound.Played(), std::vector<std::string>{ding});
}

// The sound dialog opens in the system's sound folder, or at home where there is none.
TEST_F(UiTest, TheSoundDialogOpensInTheSoundFolderElseAtHome) {
  dialogs.file_answers = {std::nullopt, std::nullopt};  // both cancelled
  ui::BrowseSound(ui);
  ui.sounds_folder = dir.Path("no such folder");
  ui::BrowseSound(ui);
  EXPECT_EQ(dialogs.file_dialog_folders,
            (std::vector<std::string>{dir.Path("sounds"), ui.fallback_folder}));
}

// A sound that cannot be played is not played, and the play button's box says why, once for each
// click, in the language in force.
TEST_F(UiTest, PlaySaysWhyASoundCannotBePlayed) {
  const std::string ding = MakeFile("sounds/ding.wav");
  struct Case {
    std::string sound;
    platform::SoundFault fault;
    std::string message;
  };
  const Case cases[] = {
      {ding, platform::SoundFault::kNoDevice,
       "The sound cannot be played\r" + ding + "\rThere is no sound device"},
      {ding, platform::SoundFault::kNotASound,
       "The sound cannot be played\r" + ding + "\rThe file is not a sound that can be played"},
      {dir.Path("gone.wav"), platform::SoundFault::kNone,
       "The sound cannot be played\r" + dir.Path("gone.wav") + "\rNo such file or folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    form.Ed_Sound.SetText(c.sound);
    sound.fault = c.fault;
    const std::size_t shown = dialogs.Messages().size();
    ui::PlayClick(ui);
    job.WaitForSoundAside();
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_EQ(dialogs.Messages().back().text, c.message);
    EXPECT_EQ(dialogs.Messages().back().kind, model::MessageKind::kOwnedOk);
  }
  EXPECT_TRUE(sound.Played().empty());
  texts.UseMessageTable(settings::kRussianMessages);
  sound.fault = platform::SoundFault::kNoDevice;
  form.Ed_Sound.SetText(ding);
  ui::PlayClick(ui);
  EXPECT_EQ(dialogs.Messages().back().text,
            "Звук не может быть воспроизведён\r" + ding + "\rНет звукового устройства");
}

TEST_F(UiTest, MailLinkTurnsRedUnderTheMouseAndOpensAMessageToTheShownAddress) {
  ui::MailHover(ui);
  EXPECT_EQ(form.F_Mail.TextColour(), model::kRed);
  ui::MailLeave(ui);
  EXPECT_EQ(form.F_Mail.TextColour(), model::kMagenta);

  ui::MailClick(ui);
  EXPECT_EQ(form.F_Mail.Text(), "tarnbeck@example.org");
  EXPECT_EQ(opened_urls, std::vector<std::string>{"mailto:tarnbeck@example.org"});
}

TEST_F(UiTest, ExitRequestsTheCloseAndReturns) {
  ui::ExitClick(ui);
  EXPECT_EQ(form.window.CloseRequestCount(), 1u);
}

}  // namespace
}  // namespace tarnbeck::testing
