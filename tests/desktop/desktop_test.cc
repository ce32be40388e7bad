// The desktop program as a user starts it: the real `tarnbeck` executable in a real X server
// (Xvfb), its window found, pictured and closed the way a window manager does it, copying real
// files. Each test runs its own copy of the program from a fresh folder (desktop_fixture.h).

#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "settings/ini_document.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/ssh_share.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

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
  int factor;            // the scale as a number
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

  // The window's rows, widened by the few pixels its texts need in the font in use: never
  // narrower than the rows, never more than 40 pixels wider; as tall as the rows.
  EXPECT_EQ(picture.height(), 303 * look.factor) << saved;
  EXPECT_GE(picture.width(), 499 * look.factor) << saved;
  EXPECT_LE(picture.width(), (499 + 40) * look.factor) << saved;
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

INSTANTIATE_TEST_SUITE_P(Looks, WindowLookTest,
                         ::testing::Values(LookCase{"window-russian-100", "1", "Русский", 1},
                                           LookCase{"window-english-100", "1", "English", 1},
                                           LookCase{"window-russian-200", "2", "Русский", 2},
                                           LookCase{"window-english-200", "2", "English", 2}),
                         [](const ::testing::TestParamInfo<LookCase>& row) {
                           std::string name = row.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// The "file:" URI of a local path, as a file manager puts it in a drag: every byte but the
// unreserved ones and '/' escaped.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~/").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

// Files dragged from a file manager onto the real window (XDND, under a real X server): a file
// dropped on the window becomes the source, a folder dropped on the To box the destination; a
// folder as the source and a file on the To box are refused. The close saves what was taken.
TEST_F(DesktopTest, DropsOnTheWindowMakeTheJob) {
  const std::string from = dir_.Path("from");
  const std::string to = dir_.Path("мой диск");
  fs::create_directory(from);
  fs::create_directory(to);
  const std::string source = from + "/отчёт за май.bin";
  WriteRandomFile(source, 1000);
  WriteSettings("[Options]\nLanguage=English\nSaveNotComplete=1\n");
  const auto program = Start({});
  const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << program->Stderr();
  // Points of the window at scale 1: the file strip, and the To box.
  const int strip_x = 250, strip_y = 60, to_x = 150, to_y = 35;

  EXPECT_FALSE(x_.DragAndDrop(window, strip_x, strip_y, FileUri(from) + "\r\n", kWindowTimeout))
      << "a folder was taken as the source";
  EXPECT_FALSE(x_.DragAndDrop(window, to_x, to_y, FileUri(source) + "\r\n", kWindowTimeout))
      << "a file was taken as the destination";
  EXPECT_TRUE(x_.DragAndDrop(window, strip_x, strip_y, FileUri(source) + "\r\n", kWindowTimeout));
  EXPECT_TRUE(x_.DragAndDrop(window, to_x, to_y, FileUri(to) + "\r\n", kWindowTimeout));
  SavePicture(x_.Grab(window), "window-after-drops");

  x_.RequestClose(window);
  const auto status = WaitForEnd(*program, seconds(30));
  ASSERT_TRUE(status.has_value());
  const settings::IniDocument saved = ReadSettings();
  EXPECT_EQ(saved.GetText("Files", "Source", ""), source);
  EXPECT_EQ(saved.GetText("Files", "Destination", ""), to);
}

// A job being copied is in the settings file from its start: killed mid-copy (no close, no
// chance to save), the program leaves it there for the next start.
TEST_F(DesktopTest, AKilledCopyKeepsItsJob) {
  const std::string source = dir_.Path("backup.img");
  const std::int64_t size = std::int64_t{512} * 1024 * 1024;
  WriteRandomFile(source, size);
  const std::string folder = dir_.Path("share");
  fs::create_directory(folder);
  WriteSettings("[Options]\nSaveNotComplete=1\n");
  const auto program = Start({source, folder, "/START"});
  const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
  while (FileSize(folder + "/backup.img") <= 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  program->Signal(SIGKILL);
  const auto status = WaitForEnd(*program, seconds(30));
  ASSERT_TRUE(status.has_value());
  ASSERT_LT(FileSize(folder + "/backup.img"), size) << "the copy ended before the kill";
  const settings::IniDocument saved = ReadSettings();
  EXPECT_EQ(saved.GetText("Files", "Source", ""), source);
  EXPECT_EQ(saved.GetText("Files", "Destination", ""), folder);
  EXPECT_TRUE(IsPrefixOf(folder + "/backup.img", source));
}

// A first start (no settings file) speaks the language of the user's locale; the close saves it.
TEST_F(DesktopTest, AFirstStartSpeaksTheLocalesLanguage) {
  struct Case {
    const char* lang;
    const char* language;
  };
  for (const Case& c : {Case{"ru_RU.UTF-8", "Русский"}, Case{"en_US.UTF-8", "English"},
                        Case{"de_DE.UTF-8", "English"}}) {
    SCOPED_TRACE(c.lang);
    fs::remove(SettingsPath());
    ScopedEnv lc_all("LC_ALL", std::nullopt);
    ScopedEnv lc_messages("LC_MESSAGES", std::nullopt);
    ScopedEnv lang("LANG", c.lang);
    const auto program = Start({});
    const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
    ASSERT_NE(window, 0u) << program->Stderr();
    x_.RequestClose(window);
    const auto status = WaitForEnd(*program, seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ReadSettings().GetText("Options", "Language", ""), c.language);
  }
}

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

// The window carries the program's icon in every size the theme has, each the picture rendered
// from its SVG. The 48 and 256 pixel ones are kept side by side, on a light and a dark ground,
// for a person to look at.
TEST_F(DesktopTest, TheWindowCarriesTheProgramsIcon) {
  const auto program = Start({});
  const XClient::XWindow window = x_.WaitForWindowOf(program->pid(), kWindowTimeout);
  ASSERT_NE(window, 0u) << program->Stderr();
  const std::vector<QImage> icons = x_.IconsOf(window);
  x_.RequestClose(window);

  const auto icon_of_size = [&icons](int size) {
    for (const QImage& icon : icons) {
      if (icon.width() == size && icon.height() == size) return icon;
    }
    return QImage();
  };
  // Compared premultiplied: the window's copy went through Qt's premultiplied pixmaps.
  const auto premultiplied = [](const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage shown = icon_of_size(size);
    ASSERT_FALSE(shown.isNull()) << "no icon of " << size << " pixels";
    const QString rendered =
        QString::asprintf("%s/%dx%d/tarnbeck.png", TARNBECK_ICON_DIR, size, size);
    const QImage expected = premultiplied(QImage(rendered));
    const QImage actual = premultiplied(shown);
    ASSERT_EQ(expected.size(), actual.size()) << rendered.toStdString();
    int worst = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb a = expected.pixel(x, y);
        const QRgb b = actual.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    }
    EXPECT_LE(worst, 1) << "the window's icon is not the one rendered from the SVG";
  }

  constexpr int kMargin = 16;
  QImage picture(2 * (kMargin + 48 + kMargin + 256) + kMargin, 256 + 2 * kMargin,
                 QImage::Format_RGB32);
  picture.fill(QColor(236, 236, 236));
  QPainter painter(&picture);
  painter.fillRect(picture.width() / 2, 0, picture.width() / 2 + 1, picture.height(),
                   QColor(48, 48, 48));
  for (const int half : {0, 1}) {
    const int left = half * (picture.width() / 2);
    painter.drawImage(left + kMargin, kMargin + (256 - 48) / 2, icon_of_size(48));
    painter.drawImage(left + 2 * kMargin + 48, kMargin, icon_of_size(256));
  }
  painter.end();
  SavePicture(picture, "icon-48-256");

  const auto status = WaitForEnd(*program, seconds(30));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Exited(0)) << Describe(*status);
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
  // does not answer, and waits for the window to show the wait (the strip in yellow): that
  // picture, kept as `picture_name`.png. The server stays stopped.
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
