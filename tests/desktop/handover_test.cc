// "Copy with Tarnbeck" as each file manager runs it. The command line shipped for it (packaging/,
// and the README's for Thunar) is expanded by that file manager's own rules (exec_line.h) for the
// files a user selected; that runs tarnbeck-hand-over, which opens the real window in the X server
// with them in its source box. The user clicks into the destination box, types where they go and
// clicks Start; every selected file, and nothing else, arrives byte for byte, and the list the
// hand-over wrote is gone when the window has ended.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/exec_line.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_files.h"
#include "ui/model/control_table.h"
#include "ui/window_layout.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string Source(const std::string& relative) {
  return ReadFile(std::string(TARNBECK_SOURCE_DIR) + "/" + relative);
}

// Where a launcher finds its command line, and how it runs it.
enum class Shipped {
  kKeyFile,         // the Exec key of `group` in `file`
  kReadme,          // the command the README gives in its line about `group` (Thunar)
  kNautilusScript,  // the hand-over itself, made one of the user's Nautilus scripts
};

struct Launcher {
  const char* name;
  Shipped shipped;
  const char* file;
  const char* group;
  Expansion expansion;
  bool in_folder;           // run in the selected files' folder, not the file manager's own
  bool names_only = false;  // the command written with %N (names) in place of %F (paths)
};

const Launcher kLaunchers[] = {
    {"DesktopEntry", Shipped::kKeyFile, "packaging/tarnbeck.desktop", "Desktop Entry",
     Expansion::kDesktopEntry, false},
    {"Dolphin", Shipped::kKeyFile, "packaging/file-managers/tarnbeck-dolphin-service-menu.desktop",
     "Desktop Action copyWithTarnbeck", Expansion::kDesktopEntry, false},
    // Nemo quotes only as its action's Quote key says (ExpansionOf).
    {"Nemo", Shipped::kKeyFile, "packaging/file-managers/tarnbeck.nemo_action", "Nemo Action",
     Expansion::kDoubleQuoted, false},
    {"Caja", Shipped::kKeyFile, "packaging/file-managers/tarnbeck-caja-action.desktop",
     "X-Action-Profile files", Expansion::kShellQuoted, false},
    {"ThunarF", Shipped::kReadme, "README.md", "Thunar", Expansion::kShellQuoted, true},
    // The same action written with %N (the names without their folder), which Thunar runs in the
    // files' folder.
    {"ThunarN", Shipped::kReadme, "README.md", "Thunar", Expansion::kShellQuoted, true, true},
    {"Nautilus", Shipped::kNautilusScript, "", "", Expansion::kDesktopEntry, true},
};

// The command line a launcher was shipped with.
std::string ShippedCommand(const Launcher& launcher) {
  if (launcher.shipped == Shipped::kKeyFile) {
    return KeyFileValue(Source(launcher.file), launcher.group, "Exec");
  }
  // The README names the command in `code` on its line about the file manager.
  std::istringstream readme(Source(launcher.file));
  for (std::string line; std::getline(readme, line);) {
    const std::size_t start = line.find("`tarnbeck-hand-over ");
    if (line.find(launcher.group) == std::string::npos || start == std::string::npos) continue;
    std::string command = line.substr(start + 1, line.find('`', start + 1) - start - 1);
    if (launcher.names_only) command.replace(command.find("%F"), 2, "%N");
    return command;
  }
  return {};
}

// How the launcher expands its command line: Nemo puts the paths in double quotes only when its
// action says Quote=double, and leaves them bare otherwise.
Expansion ExpansionOf(const Launcher& launcher) {
  if (launcher.expansion == Expansion::kDoubleQuoted &&
      KeyFileValue(Source(launcher.file), launcher.group, "Quote") != "double") {
    return Expansion::kUnquoted;
  }
  return launcher.expansion;
}

// What the user selected: names of files in one folder.
using Selection = std::vector<std::string>;
const Selection kOneFile = {"-reverse"};
const Selection kThreeFiles = {"-reverse", "a file with blanks.bin",
                               "Отчёт за «май», it's \"ready\".bin"};

// Where a control of the window lies, in the window's own pixels.
ui::Rect PlaceOf(std::string_view control) {
  const auto table = model::ControlTable();
  const auto rects = ui::LayOutControls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == control) return rects.places[i];
  }
  ADD_FAILURE() << "no control " << control;
  return {};
}

void ClickInto(XClient& x, XClient::XWindow window, std::string_view control) {
  const ui::Rect place = PlaceOf(control);
  x.ClickAt(window, place.x + place.width / 2, place.y + place.height / 2);
}

// How many pixels of `place` in `picture` are dark: text drawn there.
int DarkPixels(const QImage& picture, const ui::Rect& place) {
  int dark = 0;
  for (int y = place.y; y < place.y + place.height; ++y) {
    for (int x = place.x; x < place.x + place.width; ++x) {
      if (picture.valid(x, y) && qGray(picture.pixel(x, y)) < 96) ++dark;
    }
  }
  return dark;
}

class HandOverTest : public DesktopTest {
 protected:
  HandOverTest() {
    fs::copy_file(TARNBECK_HAND_OVER, program_folder_ / "tarnbeck-hand-over");
    fs::create_directory(temp_folder_);
    fs::create_directory(runtime_folder_);
    fs::permissions(runtime_folder_, fs::perms::owner_all);
    fs::create_directory(from_);
    fs::create_directory(to_);
  }

  // Selected files of random contents in one folder; their full paths.
  std::vector<std::string> MakeFiles(const Selection& names) const {
    std::vector<std::string> paths;
    std::uint32_t seed = 7;
    for (const std::string& name : names) {
      paths.push_back(from_ + "/" + name);
      WriteRandomFile(paths.back(), (1 << 20) + seed * 4099, seed);
      ++seed;
    }
    return paths;
  }

  // Starts what `launcher` starts for `paths`.
  std::unique_ptr<ChildProcess> Launch(const Launcher& launcher,
                                       const std::vector<std::string>& paths) const {
    // The temporary-files folder as a user may spell it, with a trailing slash; Qt's runtime
    // folder elsewhere, so that the list is all that the hand-over could leave in it.
    std::vector<std::string> overrides = {"TMPDIR=" + temp_folder_ + "/",
                                          "XDG_RUNTIME_DIR=" + runtime_folder_};
    std::vector<std::string> argv;
    if (launcher.shipped == Shipped::kNautilusScript) {
      // A user's script, run in the folder shown with the selected names relative to it, and
      // the selection once more in the environment.
      const std::string scripts = dir_.Path("nautilus-scripts");
      fs::create_directory(scripts);
      const std::string script = scripts + "/Copy with Tarnbeck";
      fs::create_symlink(program_folder_ / "tarnbeck-hand-over", script);
      argv.push_back(script);
      std::string listed;
      for (const std::string& path : paths) {
        argv.push_back(fs::path(path).filename().string());
        listed += path + "\n";
      }
      overrides.push_back("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS=" + listed);
      overrides.push_back("NAUTILUS_SCRIPT_CURRENT_URI=file://" + from_);
    } else {
      argv = ExpandCommand(ExpansionOf(launcher), ShippedCommand(launcher), paths);
    }
    const std::string folder = launcher.in_folder ? from_ : dir_.path();
    return std::make_unique<ChildProcess>(argv, EnvironmentWith(overrides),
                                          WorkingDirectory{folder});
  }

  // Clicks into the destination box, types `folder` and clicks Start, as a user does; keeps a
  // picture of the window with both boxes filled, named `picture`.
  void ChooseDestinationAndStart(XClient::XWindow window, const std::string& folder,
                                 const std::string& picture) {
    // Painting follows the mapping: a window on the screen is mostly its light background.
    const ui::Rect whole{0, 0, ui::kClientWidth, ui::kClientHeight};
    const int area = whole.width * whole.height;
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    const auto wait_for = [&](const std::function<bool(const QImage&)>& shown) {
      QImage now = x_.Grab(window);
      while (!shown(now) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
        now = x_.Grab(window);
      }
      return now;
    };
    wait_for([&](const QImage& now) { return DarkPixels(now, whole) < area / 2; });
    ClickInto(x_, window, "Ed_Destination");
    x_.Type(folder);
    // The typed text is painted a moment later: a letter has some 10 dark pixels inside the
    // box's frame, where an empty box has only its caret.
    const ui::Rect place = PlaceOf("Ed_Destination");
    const ui::Rect box{place.x + 3, place.y + 3, place.width - 6, place.height - 6};
    const int written = 5 * static_cast<int>(folder.size());
    SavePicture(wait_for([&](const QImage& now) { return DarkPixels(now, box) >= written; }),
                picture);
    ClickInto(x_, window, "BtStrt");
  }

  // The names in a folder.
  static std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  const std::string temp_folder_ = dir_.Path("tmp");
  const std::string runtime_folder_ = dir_.Path("runtime");
  const std::string from_ = dir_.Path("from");
  const std::string to_ = dir_.Path("to");
  // The launchers find tarnbeck-hand-over on the PATH, as an installed program is.
  const ScopedEnv path_{"PATH", program_folder_.string() + ":" + getenv("PATH")};
};

class EveryLauncherTest : public HandOverTest,
                          public ::testing::WithParamInterface<std::tuple<Launcher, Selection>> {};

TEST_P(EveryLauncherTest, TheWindowOpensWithTheSelectionAndCopiesItWhole) {
  const auto& [launcher, selection] = GetParam();
  if (launcher.shipped != Shipped::kNautilusScript) {
    ASSERT_FALSE(ShippedCommand(launcher).empty()) << "no command line shipped";
  }
  const std::vector<std::string> paths = MakeFiles(selection);

  const auto handed_over = Launch(launcher, paths);
  const XClient::XWindow window = x_.WaitForWindowOfGroup(handed_over->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << handed_over->Stderr();
  ChooseDestinationAndStart(
      window, to_,
      std::string("hand-over-") + launcher.name + "-" + std::to_string(selection.size()));

  // "Exit when done" is ticked at a first start: the window ends by itself, and the hand-over
  // with it.
  const auto status = WaitForEnd(*handed_over, seconds(60));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(0)) << Describe(*status) << "\n" << handed_over->Stderr();
  EXPECT_EQ(NamesIn(to_), std::set<std::string>(selection.begin(), selection.end()));
  for (const std::string& name : selection) {
    EXPECT_TRUE(SameContents(from_ + "/" + name, to_ + "/" + name)) << name;
  }
  EXPECT_EQ(NamesIn(temp_folder_), std::set<std::string>{}) << "the list was left behind";
}

INSTANTIATE_TEST_SUITE_P(Launchers, EveryLauncherTest,
                         ::testing::Combine(::testing::ValuesIn(kLaunchers),
                                            ::testing::Values(kOneFile, kThreeFiles)),
                         [](const ::testing::TestParamInfo<std::tuple<Launcher, Selection>>& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  std::to_string(std::get<1>(row.param).size()) + "Files";
                         });

// A list holds one name a line: of a selection whose names include one with a line feed, that
// one is handed over alone, so that the window never takes its parts for other files.
TEST_F(HandOverTest, ANameWithALineBreakIsHandedOverAlone) {
  const Selection selection = {"line\nbreak.bin", "line", "break.bin"};
  const std::vector<std::string> paths = MakeFiles(selection);
  const auto handed_over = Launch(kLaunchers[0], paths);
  const XClient::XWindow window = x_.WaitForWindowOfGroup(handed_over->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << handed_over->Stderr();
  ChooseDestinationAndStart(window, to_, "hand-over-line-break");
  const auto status = WaitForEnd(*handed_over, seconds(60));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(0)) << Describe(*status) << "\n" << handed_over->Stderr();
  EXPECT_EQ(NamesIn(to_), std::set<std::string>{"line\nbreak.bin"});
  EXPECT_TRUE(SameContents(paths[0], to_ + "/line\nbreak.bin"));
}

}  // namespace
}  // namespace tarnbeck::testing
