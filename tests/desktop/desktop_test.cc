// The desktop program as a user starts it: the real `tarnbeck` executable in a real X server
// (Xvfb), its window found, pictured and closed the way a window manager does it, copying real
// files. Each test runs its own copy of the program from a fresh folder, so that the settings file
// beside it is the test's own.

#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "settings/ini_document.h"
#include "tests/desktop/x_client.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/ssh_share.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kWindowTimeout = seconds(30);

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    const fs::path built(TARNBECK_PROGRAM);
    fs::create_directory(program_folder_);
    fs::copy_file(built, program_folder_ / "tarnbeck");
    for (const auto& entry : fs::directory_iterator(built.parent_path())) {
      if (entry.path().extension() == ".lng") {
        fs::copy_file(entry.path(), program_folder_ / entry.path().filename());
      }
    }
  }

  std::string SettingsPath() const { return (program_folder_ / "tarnbeck.ini").string(); }
  void WriteSettings(const std::string& text) const { WriteFile(SettingsPath(), text); }
  settings::IniDocument ReadSettings() const {
    return settings::IniDocument::Parse(ReadFile(SettingsPath()));
  }

  std::unique_ptr<ChildProcess> Start(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), (program_folder_ / "tarnbeck").string());
    return std::make_unique<ChildProcess>(arguments);
  }
  // The same, started in `folder` (its current directory).
  std::unique_ptr<ChildProcess> StartIn(const std::string& folder,
                                        std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), (program_folder_ / "tarnbeck").string());
    return std::make_unique<ChildProcess>(arguments, WorkingDirectory{folder});
  }

  // Waits for the program to end by itself; a program still running after `timeout` fails the
  // test and is killed.
  static std::optional<ExitStatus> WaitForEnd(ChildProcess& program, seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!program.HasEnded()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not end within " << timeout.count() << " s; stderr:\n"
                      << program.Stderr();
        return std::nullopt;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return program.Wait();
  }

  TempDir dir_;
  const fs::path program_folder_ = fs::path(dir_.path()) / "program";
  XClient x_;
};

// Keeps `picture` as TARNBECK_SCREENSHOTS/`name`.png and returns that path.
std::string SavePicture(const QImage& picture, const std::string& name) {
  fs::create_directories(TARNBECK_SCREENSHOTS);
  const std::string path = std::string(TARNBECK_SCREENSHOTS) + "/" + name + ".png";
  EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
  return path;
}

bool Near(QRgb pixel, QColor wanted) {
  return std::abs(qRed(pixel) - wanted.red()) < 64 &&
         std::abs(qGreen(pixel) - wanted.green()) < 64 &&
         std::abs(qBlue(pixel) - wanted.blue()) < 64;
}

// What a picture of the window holds: its distinct colours and whether text in the author's blue
// and the mail link's magenta is drawn somewhere.
struct PictureFacts {
  std::size_t colours = 0;
  bool blue_text = false;
  bool magenta_text = false;
};

PictureFacts Examine(const QImage& picture) {
  PictureFacts facts;
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      colours.insert(pixel);
      facts.blue_text = facts.blue_text || Near(pixel, QColor(0, 0, 255));
      facts.magenta_text = facts.magenta_text || Near(pixel, QColor(255, 0, 255));
    }
  }
  facts.colours = colours.size();
  return facts;
}

struct LookCase {
  const char* name;      // the picture's file name, without ".png"
  const char* scale;     // QT_SCALE_FACTOR
  const char* language;  // the settings file's language
  QSize size;            // the window's size on the screen, in pixels
};

class WindowLookTest : public DesktopTest, public ::testing::WithParamInterface<LookCase> {};

// The window is shown and painted: a picture of it is kept under the build folder for a person to
// look at, and checked to be the window (its size, many colours, the blue and magenta texts).
TEST_P(WindowLookTest, TheWindowIsPaintedAndClosesLikeAnyWindow) {
  const LookCase& look = GetParam();
  WriteSettings(std::string("[Options]\nLanguage=") + look.language + "\n");
  ScopedEnv scale("QT_SCALE_FACTOR", look.scale);
  const auto program = Start({});
  const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << program->Stderr();
  EXPECT_EQ(x_.TitleOf(window), "Tarnbeck");

  // Painting follows the mapping; wait until the picture shows both coloured texts.
  QImage picture;
  PictureFacts facts;
  const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
  do {
    std::this_thread::sleep_for(milliseconds(50));
    picture = x_.Grab(window);
    facts = Examine(picture);
  } while (!(facts.blue_text && facts.magenta_text) && std::chrono::steady_clock::now() < deadline);
  const std::string saved = SavePicture(picture, look.name);

  EXPECT_EQ(picture.size(), look.size) << saved;
  EXPECT_GE(facts.colours, 16u) << saved;
  EXPECT_TRUE(facts.blue_text) << saved;
  EXPECT_TRUE(facts.magenta_text) << saved;

  x_.RequestClose(window);
  const auto status = WaitForEnd(*program, seconds(30));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(0)) << Describe(*status);
  // Every close writes the settings file, keeping the language it was started with.
  EXPECT_EQ(ReadSettings().GetText("Options", "Language", ""), look.language);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, WindowLookTest,
    ::testing::Values(LookCase{"window-russian-100", "1", "Русский", QSize(499, 303)},
                      LookCase{"window-english-100", "1", "English", QSize(499, 303)},
                      LookCase{"window-russian-200", "2", "Русский", QSize(998, 606)}),
    [](const ::testing::TestParamInfo<LookCase>& row) {
      std::string name = row.param.name;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

TEST_F(DesktopTest, StartOnTheCommandLineCopiesTheFileAndEndsTheProgram) {
  const std::string source = dir_.Path("movie.bin");
  WriteRandomFile(source, 24 * 1024 * 1024 + 3);
  const std::string folder = dir_.Path("stick");
  fs::create_directory(folder);
  WriteSettings("[Options]\nExitOnEnd=1\n");

  const auto program = Start({source, folder, "/START"});
  const auto status = WaitForEnd(*program, seconds(120));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(0)) << Describe(*status) << "\n" << program->Stderr();
  EXPECT_TRUE(SameContents(source, folder + "/movie.bin"));
}

// How the window is told to close while it copies: the window manager's close (the user's close
// box), or a signal from outside (the session ending, the terminal going away, Ctrl+C), which
// the program takes as the same close.
struct CloseCase {
  const char* name;
  int signal;  // 0: the close box
};

class MidCopyCloseTest : public DesktopTest, public ::testing::WithParamInterface<CloseCase> {};

// A close while the copy runs stops it: the program ends by itself, the destination keeps what was
// written, a prefix of the source, and the settings file remembers the unfinished job for the next
// start. A signal does all that just as the close box does.
TEST_P(MidCopyCloseTest, ClosingTheWindowMidCopyKeepsAPrefixAndRemembersTheJob) {
  const CloseCase& close = GetParam();
  const std::string source = dir_.Path("backup.img");
  const std::int64_t size = std::int64_t{512} * 1024 * 1024;
  WriteRandomFile(source, size);
  const std::string folder = dir_.Path("share");
  fs::create_directory(folder);
  const std::string destination = folder + "/backup.img";
  WriteSettings("[Options]\nExitOnEnd=1\nSaveNotComplete=1\n");

  const auto program = Start({source, folder, "/START"});
  const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << program->Stderr();
  // Hold the program still once a quarter is copied, so that the close lands mid-copy.
  const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
  while (FileSize(destination) < size / 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  ASSERT_TRUE(program->Stop()) << "the program ended before the copy was under way";
  ASSERT_LT(FileSize(destination), size) << "the copy ended before it could be stopped";
  if (close.signal == 0) {
    // The window as it was last painted, its bars moving, for a person to look at.
    SavePicture(x_.Grab(window), "window-copying");
    x_.RequestClose(window);
  } else {
    program->Signal(close.signal);  // delivered when the program goes on
  }
  program->Signal(SIGCONT);

  // Ended by itself, not by the signal; with status 1, as any /START job that did not end complete.
  const auto status = WaitForEnd(*program, seconds(60));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(1)) << Describe(*status) << "\n" << program->Stderr();
  const std::int64_t kept = FileSize(destination);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, size);
  EXPECT_TRUE(IsPrefixOf(destination, source));
  const settings::IniDocument saved = ReadSettings();
  EXPECT_EQ(saved.GetText("Files", "Source", ""), source);
  EXPECT_EQ(saved.GetText("Files", "Destination", ""), folder);

  // The same command again continues the file to its end.
  const auto again = Start({source, folder, "/START"});
  const auto second = WaitForEnd(*again, seconds(120));
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->Exited(0)) << Describe(*second);
  EXPECT_TRUE(SameContents(source, destination));
}

INSTANTIATE_TEST_SUITE_P(Closes, MidCopyCloseTest,
                         ::testing::Values(CloseCase{"CloseBox", 0}, CloseCase{"SIGTERM", SIGTERM},
                                           CloseCase{"SIGHUP", SIGHUP},
                                           CloseCase{"SIGINT", SIGINT}),
                         [](const ::testing::TestParamInfo<CloseCase>& row) {
                           return std::string(row.param.name);
                         });

// The command line's names reach the copy byte for byte: a name that is not UTF-8 is not replaced
// by its text form, a name that looks like an option of Qt is not taken by Qt, and each file is
// copied under its own name. A file of the name a conversion would have made is left alone.
TEST_F(DesktopTest, CommandLineNamesAreCopiedByteForByte) {
  struct Case {
    const char* what;
    std::string name;   // the source file's name
    bool bare;          // given as a bare name, the program started in the source's folder
    std::string decoy;  // the name a text conversion would have made of it, or ""
  };
  const Case cases[] = {
      {"not UTF-8", "caf\xE9.bin", false, "caf\xEF\xBF\xBD.bin"},
      {"not UTF-8, bare", "\xFF\xFE", true, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Qt reads "-style NAME" and "-platform NAME" (the destination) and "-reverse" as its own.
      {"-style", "-style", true, ""},
      {"-reverse", "-reverse", true, ""},
      {"-platform", "-platform", true, ""},
      {"Cyrillic", "Отчёт за май.bin", false, ""},
  };
  WriteSettings("[Options]\nExitOnEnd=1\n");
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++seed;
    const std::string from = dir_.Path("from-" + std::to_string(seed));
    const std::string to = dir_.Path("to-" + std::to_string(seed));
    fs::create_directory(from);
    fs::create_directory(to);
    const std::string source = from + "/" + c.name;
    WriteRandomFile(source, 3 * 1024 * 1024 + seed, seed);
    const std::string decoy = c.decoy.empty() ? "" : from + "/" + c.decoy;
    if (!decoy.empty()) WriteFile(decoy, "decoy");

    const auto program =
        c.bare ? StartIn(from, {c.name, to, "/START"}) : Start({source, to, "/START"});
    const auto status = WaitForEnd(*program, seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->Exited(0)) << Describe(*status) << "\n" << program->Stderr();
    EXPECT_TRUE(SameContents(source, to + "/" + c.name));
    std::vector<std::string> copied;
    for (const auto& entry : fs::directory_iterator(to)) {
      copied.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(copied, std::vector<std::string>{c.name});
    if (!decoy.empty()) {
      EXPECT_EQ(ReadFile(decoy), "decoy");
    }
  }
}

// A job handed over with /START that cannot end complete ends the program with status 1: a
// missing source, and a name holding a CR (the separator of a job's list of files), which is
// refused with a message box and never read as the names "a", "b" or "ab" of the files beside it.
TEST_F(DesktopTest, AStartThatCannotCompleteEndsTheProgramWithStatus1) {
  const std::string from = dir_.Path("from");
  const std::string to = dir_.Path("to");
  fs::create_directory(from);
  fs::create_directory(to);
  const std::vector<std::string> decoys = {"a", "b", "ab"};
  for (const std::string& name : decoys) WriteFile(from + "/" + name, "decoy " + name);
  WriteFile(from + "/a\rb", "a CR b");
  WriteSettings("[Options]\nExitOnEnd=1\n");
  struct Case {
    const char* what;
    std::string source;
    bool box;  // a message box says why, and waits to be closed
  };
  const Case cases[] = {
      {"a missing source", from + "/missing.bin", false},
      {"a name holding a CR", from + "/a\rb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto program = Start({c.source, to, "/START"});
    if (c.box) {
      const XClient::XWindow box = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
      ASSERT_NE(box, 0u) << program->Stderr();
      EXPECT_FALSE(program->HasEnded()) << "the program did not wait for its message to be read";
      SavePicture(x_.Grab(box), "message-name-with-cr");
      x_.RequestClose(box);
    }
    const auto status = WaitForEnd(*program, seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->Exited(1)) << Describe(*status) << "\n" << program->Stderr();
    EXPECT_TRUE(fs::is_empty(to)) << "a file was copied";
    for (const std::string& name : decoys) {
      EXPECT_EQ(ReadFile(from + "/" + name), "decoy " + name);
    }
  }
}

// A copy onto a network share (a real sshd on 127.0.0.1, mounted with sshfs -o reconnect) whose
// connection drops while the server does not answer: the window shows the wait, and the copy goes
// on by itself once the server answers again; or the window is closed while a call hangs on it.
class ShareDesktopTest : public DesktopTest {
 protected:
  void SetUp() override {
    share_.emplace(dir_.Path("shared"), dir_.Path("mounted"), dir_.Path("ssh"));
    if (!share_->ready()) GTEST_SKIP() << "no share here: " << share_->failure();
    WriteRandomFile(source_, kSize, 23);
  }
  void TearDown() override { share_.reset(); }

  // Starts `tarnbeck SOURCE SHARE /START`, drops the share's connection at 30% while its server
  // does not answer, and waits for the window to show the wait (the strip in yellow): that picture,
  // kept as `picture_name`.png. The server stays stopped.
  QImage DropTheShareMidCopy(ChildProcess& program, XClient::XWindow window,
                             const std::string& picture_name) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(120);
    while (FileSize(destination_) < kSize * 3 / 10 && !program.HasEnded() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    share_->StopServer();
    EXPECT_TRUE(share_->CutConnection());
    QImage picture;
    while (std::chrono::steady_clock::now() < deadline && !program.HasEnded()) {
      picture = x_.Grab(window);
      if (YellowPixels(picture) > 500) break;
      std::this_thread::sleep_for(milliseconds(50));
    }
    SavePicture(picture, picture_name);
    return picture;
  }

  static int YellowPixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) count += Near(picture.pixel(x, y), Qt::yellow);
    }
    return count;
  }

  static constexpr std::int64_t kSize = std::int64_t{512} << 20;
  std::optional<SshShare> share_;
  const std::string source_ = dir_.Path("film.mkv");
  std::string destination_ = dir_.Path("shared") + "/film.mkv";  // as the share's server keeps it
};

TEST_F(ShareDesktopTest, TheWindowShowsTheWaitAndTheCopyCompletesByItself) {
  WriteSettings("[Options]\nExitOnEnd=1\nLanguage=English\n");
  const auto program = Start({source_, share_->mount_point(), "/START"});
  const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << program->Stderr();
  const QImage waiting = DropTheShareMidCopy(*program, window, "window-waiting-for-share");
  EXPECT_GT(YellowPixels(waiting), 500) << "no wait shown";
  ASSERT_FALSE(program->HasEnded()) << program->Stderr();

  share_->ResumeServer();
  const auto status = WaitForEnd(*program, seconds(180));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(0)) << Describe(*status) << "\n" << program->Stderr();
  EXPECT_TRUE(SameContents(source_, destination_));
}

// The window stays live while a call hangs on a share whose server stopped (the strip above was
// painted after the call began to hang), and closing it ends the program all the same: the
// settings saved with the unfinished job, the destination a prefix.
TEST_F(ShareDesktopTest, AWindowWhoseJobHangsOnAStoppedShareStillCloses) {
  WriteSettings("[Options]\nExitOnEnd=1\nSaveNotComplete=1\nLanguage=English\n");
  const auto program = Start({source_, share_->mount_point(), "/START"});
  const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << program->Stderr();
  const QImage waiting = DropTheShareMidCopy(*program, window, "window-share-stopped");
  ASSERT_GT(YellowPixels(waiting), 500) << "no wait shown";

  x_.RequestClose(window);
  const auto status = WaitForEnd(*program, seconds(60));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(1)) << Describe(*status) << "\n" << program->Stderr();
  const settings::IniDocument saved = ReadSettings();
  EXPECT_EQ(saved.GetText("Files", "Source", ""), source_);
  EXPECT_EQ(saved.GetText("Files", "Destination", ""), share_->mount_point());
  EXPECT_GT(FileSize(destination_), 0);
  EXPECT_TRUE(IsPrefixOf(destination_, source_));
}

}  // namespace
}  // namespace tarnbeck::testing
