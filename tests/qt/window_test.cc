// The Qt window over the real program logic and real files, headless: every widget is found by
// its control's name, the dialogs are answered in advance, and waits are for events, not time.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "engine/source_list.h"
#include "platform/clock.h"
#include "platform/end_requests.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "settings/settings_file.h"
#include "settings/texts.h"
#include "tests/support/paced_file_system.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "ui/app_context.h"
#include "ui/build.h"
#include "ui/handlers.h"
#include "ui/job_presenter.h"
#include "ui/model/main_form.h"
#include "ui/qt/close_on_end_request.h"
#include "ui/qt/control_widgets.h"
#include "ui/qt/dialog_service.h"
#include "ui/qt/window_binding.h"
#include "ui/widest_texts.h"
#include "ui/window_layout.h"

namespace tarnbeck::qt {
namespace {

enum class Dialogs { kScripted, kReal };

// The program as main.cc assembles it, with no sound and a settings file in a fresh folder, and
// the dialogs scripted in advance or (kReal) the window's own message boxes.
struct Program {
  explicit Program(Dialogs kind = Dialogs::kScripted) : dialogs_kind(kind) {
    dialogs.fail_when_unscripted = false;  // an unscripted dialog is a cancel here
    qt_dialogs.SetOwner(&window);
    window.HoldWhileDialogOpen(qt_dialogs);
    window.SetCloseHandler([this] {
      const bool closing = ui::CloseMainWindow(ui);
      if (closing) ++closes;
      return closing;
    });
    window.TakeDropsFor(ui);
    ui::BuildMainWindow(ui, {});
    window.show();
    // A window manager activates a new window; under a bare X server the window asks for it.
    window.activateWindow();
  }

  template <typename T = QWidget>
  T* Find(const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
  }

  // Types `source` and `folder` into the two boxes, as a user does, and waits for Start to turn on.
  bool TypeJob(const std::string& source, const std::string& folder) {
    QTest::keyClicks(Find<QLineEdit>("Ed_Source"), QString::fromStdString(source));
    QTest::keyClicks(Find<QLineEdit>("Ed_Destination"), QString::fromStdString(folder));
    return QTest::qWaitFor([this] { return Find<QPushButton>("BtStrt")->isEnabled(); });
  }

  // Takes `dialog_result` as the source browse button takes the file dialog's answer.
  void ChooseSources(const std::string& dialog_result) {
    const engine::SourceListText chosen = ui::SourceListFromDialog(dialog_result);
    app.sources.Set(chosen.text, chosen.count);
    form.Ed_Source.SetText(engine::FormatSourceBox(chosen.text, chosen.count));
  }

  Dialogs dialogs_kind;
  testing::TempDir dir;
  testing::ScriptedDialogs dialogs;
  QtDialogService qt_dialogs;
  model::MainForm form{dialogs_kind == Dialogs::kReal
                           ? static_cast<model::DialogService&>(qt_dialogs)
                           : static_cast<model::DialogService&>(dialogs)};
  settings::Texts texts;
  platform::SilentSoundPlayer sound;
  testing::PacedFileSystem fs;
  MainWindow window{form};
  ui::AppContext app{.form = form,
                     .texts = texts,
                     .fs = fs,
                     .clock = platform::SystemClock(),
                     .sound = sound,
                     .settings_path = dir.Path("tarnbeck.ini"),
                     .language_folders = {TARNBECK_LANG_DIR},
                     .locale_language = "ru"};
  // Destroyed (a job still running stopped) before everything its job uses.
  ui::JobPresenter job{app};
  std::vector<std::string> opened_urls;
  ui::UiContext ui{.app = app,
                   .job = job,
                   .fallback_folder = dir.path(),
                   .open_url = [this](const std::string& url) { opened_urls.push_back(url); }};
  int closes = 0;
};

QRect ToQRect(const ui::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Drags `mime` onto `widget` as a file manager does: the drag enters, and when the widget takes
// it, it is dropped. True when the widget took the drag.
bool DragAndDrop(QWidget* widget, const QMimeData& mime) {
  const QPoint middle = widget->rect().center();
  QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                        Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(middle), enter.dropAction(), &mime, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(widget, &drop);
  return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// The "text/uri-list" of local `paths`, as a file manager writes it.
std::unique_ptr<QMimeData> UriList(const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  auto mime = std::make_unique<QMimeData>();
  mime->setUrls(urls);
  return mime;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { program_ = std::make_unique<Program>(); }
  void cleanup() { program_.reset(); }

  void everyControlIsBuiltInItsPlace() {
    const auto table = model::ControlTable();
    const auto& places = program_->window.Layout().places;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const QString name =
          QString::fromUtf8(table[i].name.data(), static_cast<qsizetype>(table[i].name.size()));
      QWidget* widget = program_->window.findChild<QWidget*>(name);
      QVERIFY2(widget != nullptr, qPrintable(name));
      QCOMPARE(widget->geometry(), ToQRect(places[i]));
      const QString parent =
          table[i].container.empty()
              ? QStringLiteral("MainForm")
              : QString::fromUtf8(table[i].container.data(),
                                  static_cast<qsizetype>(table[i].container.size()));
      QCOMPARE(widget->parentWidget()->objectName(), parent);
    }
  }

  // With texts that fit the rows (the font the table was made for), every control stands where its
  // row puts it; only the captions of the frames end a few pixels before their values.
  void placesFollowTheRows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // Relative to the container's widget; the window's inner area starts 1 pixel in.
    QTest::newRow("F_Destination") << "F_Destination" << QRect(1, 29, 49, 17);
    QTest::newRow("Ed_Source") << "Ed_Source" << QRect(57, 1, 415, 22);
    QTest::newRow("BtDestination") << "BtDestination" << QRect(473, 25, 25, 22);
    QTest::newRow("BtStrt") << "BtStrt" << QRect(365, 255, 64, 22);
    QTest::newRow("BtExit") << "BtExit" << QRect(433, 255, 64, 22);
    QTest::newRow("Pn_File") << "Pn_File" << QRect(1, 49, 497, 25);
    // Docked in a lowered strip (1-pixel edge): the bar left, the percentage right.
    QTest::newRow("PB_File docked left") << "PB_File" << QRect(1, 1, 449, 23);
    QTest::newRow("V_FilePercent docked right") << "V_FilePercent" << QRect(455, 1, 41, 23);
    QTest::newRow("V_JobPercent docked right") << "V_JobPercent" << QRect(455, 1, 41, 23);
    // The author strip docked at the bottom, inside the window's 1-pixel gap.
    QTest::newRow("Pn_Author docked bottom") << "Pn_Author" << QRect(1, 279, 497, 23);
    QTest::newRow("F_Mail, widened about its centre") << "F_Mail" << QRect(356, 3, 121, 17);
    QTest::newRow("Pn_OptionsIn fills") << "Pn_OptionsIn" << QRect(1, 1, 495, 39);
    QTest::newRow("CB_ExitOnEnd") << "CB_ExitOnEnd" << QRect(262, 18, 225, 17);
    QTest::newRow("F_Es_Time") << "F_Es_Time" << QRect(1, 18, 97, 17);
    QTest::newRow("V_Es_Time") << "V_Es_Time" << QRect(102, 18, 57, 17);
    QTest::newRow("V_TotalSize") << "V_TotalSize" << QRect(86, 18, 57, 17);
    QTest::newRow("Pn_Sizes") << "Pn_Sizes" << QRect(337, 105, 161, 41);
    // Group boxes leave 22 pixels at the top and 2 elsewhere.
    QTest::newRow("Pn_SoundIn fills") << "Pn_SoundIn" << QRect(2, 22, 309, 33);
    QTest::newRow("BtPlay") << "BtPlay" << QRect(275, 0, 25, 22);
    QTest::newRow("Pn_LanguageIn fills") << "Pn_LanguageIn" << QRect(2, 22, 173, 33);
    QTest::newRow("Cmb_Language") << "Cmb_Language" << QRect(0, 0, 169, 22);
  }
  void placesFollowTheRows() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    const ui::WindowLayout layout = ui::LayOutControls();
    QCOMPARE(layout.client_width, ui::kClientWidth);
    QCOMPARE(layout.client_height, ui::kClientHeight);
    const auto table = model::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (QString::fromUtf8(table[i].name.data(), static_cast<qsizetype>(table[i].name.size())) ==
          name) {
        QCOMPARE(ToQRect(layout.places[i]), place);
        return;
      }
    }
    QFAIL("no such control");
  }

  // Texts wider than the rows: a frame takes room another spares; past that the window grows by
  // what is missing, what spans it growing and what stands at its right edge moving with it.
  void widerTextsTakeRoomFromTheOtherFramesThenWidenTheWindow_data() {
    QTest::addColumn<int>("caption");  // the widest caption of the times frame
    QTest::addColumn<int>("value");    // its widest value
    QTest::addColumn<int>("grow");     // how much wider the window is
    QTest::newRow("as the rows") << 90 << 57 << 0;
    // 102 + 4 + 65 + 2 = 173 of 165: 8 more, which the other frames spare. Each of them needs
    // 10 + 4 + 57 + 2 = 73 inside its edges, so speeds spare 165 - 73 = 92 and sizes 157 - 73 = 84.
    QTest::newRow("Ожидаемое время: 65535:59:59") << 102 << 65 << 0;
    // 250 + 4 + 65 + 2 = 321: 156 more, which the other two frames spare.
    QTest::newRow("spared") << 250 << 65 << 0;
    // 350 + 4 + 65 + 2 = 421: 256 more, 176 of them spared.
    QTest::newRow("past what is spared") << 350 << 65 << 256 - 92 - 84;
  }
  void widerTextsTakeRoomFromTheOtherFramesThenWidenTheWindow() {
    QFETCH(int, caption);
    QFETCH(int, value);
    QFETCH(int, grow);
    const auto table = model::ControlTable();
    const auto row = [&table](std::string_view name) {
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return i;
      }
      return table.size();
    };
    ui::TextWidths needed{};
    needed[row("F_Es_Time")] = caption;
    needed[row("V_El_Time")] = value;
    // The other frames' captions narrow: they have room to spare.
    for (const char* name : {"F_CurrentSpeed", "F_AverSpeed", "F_IsCopied", "F_TotalSize"}) {
      needed[row(name)] = 10;
    }
    const ui::WindowLayout layout = ui::LayOutControls(needed);
    const ui::WindowLayout plain = ui::LayOutControls();
    QCOMPARE(layout.client_width, ui::kClientWidth + grow);
    const auto at = [&layout](std::size_t i) { return ToQRect(layout.places[i]); };
    // The caption holds its text, a gap before its value, which holds its own.
    QVERIFY(at(row("F_Es_Time")).width() >= caption);
    QVERIFY(at(row("V_Es_Time")).width() >= value);
    QVERIFY(at(row("F_Es_Time")).right() + 4 < at(row("V_Es_Time")).left());
    QVERIFY(at(row("V_Es_Time")).right() < at(row("Pn_TimesIn")).width() - 1);
    // The frames stay side by side, overlapping by a pixel, across the whole width.
    QCOMPARE(at(row("Pn_Speeds")).left(), at(row("Pn_Times")).right());
    QCOMPARE(at(row("Pn_Sizes")).left(), at(row("Pn_Speeds")).right());
    QCOMPARE(at(row("Pn_Sizes")).right(), layout.client_width - 2);
    for (const char* stretched : {"Ed_Source", "Pn_File", "PB_File", "Pn_Options", "Pn_Author"}) {
      QCOMPARE(at(row(stretched)).width(), ToQRect(plain.places[row(stretched)]).width() + grow);
    }
    for (const char* moved : {"BtSource", "BtStrt", "BtExit", "GB_Language"}) {
      QCOMPARE(at(row(moved)).left(), ToQRect(plain.places[row(moved)]).left() + grow);
    }
  }

  // The mail link widens about its centre to what its address needs.
  void mailLinkWidensForItsAddress() {
    const auto table = model::ControlTable();
    std::size_t mail = 0;
    while (table[mail].name != "F_Mail") ++mail;
    ui::TextWidths needed{};
    needed[mail] = 201;
    const ui::Rect wide = ui::LayOutControls(needed).places[mail];
    const ui::Rect plain = ui::LayOutControls().places[mail];
    QCOMPARE(wide.width, 201);
    QVERIFY(std::abs(2 * wide.x + wide.width - (2 * plain.x + plain.width)) <= 1);
  }

  void buildShowsTheBuiltInCaptions() {
    Program& p = *program_;
    // StartUp hides the bars; the queued refresh shows it.
    QTRY_VERIFY(p.Find("PB_File")->isHidden());
    QVERIFY(p.Find("PB_Job")->isHidden());
    QCOMPARE(p.window.windowTitle(), QStringLiteral("Tarnbeck"));
    QCOMPARE(p.Find<QLabel>("F_Source")->text(), QStringLiteral("Откуда:"));
    QCOMPARE(p.Find<QLabel>("F_Source")->textFormat(), Qt::PlainText);
    QCOMPARE(p.Find<QPushButton>("BtStrt")->text(), QStringLiteral("Пуск"));
    QCOMPARE(p.Find<QPushButton>("BtExit")->text(), QStringLiteral("Выход"));
    QCOMPARE(p.Find<QCheckBox>("CB_SaveSession")->text(), QStringLiteral("Сохранять задание"));
    QVERIFY(p.Find<QCheckBox>("CB_SaveSession")->isChecked());
    QVERIFY(!p.Find<QPushButton>("BtStrt")->isEnabled());
    QVERIFY(p.Find<QLabel>("Pn_File")->font().bold());
    QVERIFY(p.Find<QLabel>("Pn_Job")->font().bold());
    QVERIFY(!p.Find<QLabel>("V_FilePercent")->font().bold());
    QCOMPARE(p.Find<QLabel>("V_FilePercent")->font().pixelSize(), p.window.font().pixelSize());
    QCOMPARE(p.Find<QLabel>("Pn_File")->font().pixelSize(), p.window.font().pixelSize());
    QTRY_COMPARE(QApplication::focusWidget(), p.Find("BtSource"));  // StartUp's focus
    QCOMPARE(p.Find<QLabel>("F_Author")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(p.Find<QLabel>("F_Mail")->palette().color(QPalette::WindowText), QColor(Qt::magenta));
    if (qEnvironmentVariableIsSet("TARNBECK_WINDOW_PNG")) {
      QVERIFY(p.window.grab().save(qEnvironmentVariable("TARNBECK_WINDOW_PNG")));
    }
  }

  // Captions and the title are plain text: no '&' turns into a keyboard shortcut, no "[*]" into
  // the mark of unsaved changes (a file may be called "a[*].bin").
  void captionsAndTheTitleShowEveryCharacter() {
    Program& p = *program_;
    p.form.BtExit.SetText("Save & exit");
    p.form.CB_ExitOnEnd.SetText("E&xit when done");
    p.form.GB_Sound.SetText("&Sound");
    p.form.window.SetCaption("Tarnbeck - a[*].bin");
    QTRY_VERIFY(p.Find<QPushButton>("BtExit")->text().contains(QLatin1String("exit")));
    for (const char* name : {"BtExit", "CB_ExitOnEnd"}) {
      const QString shown = p.Find<QAbstractButton>(name)->text();
      QVERIFY2(QKeySequence::mnemonic(shown).isEmpty(), name);
    }
    QCOMPARE(QKeySequence::mnemonic(p.Find<QGroupBox>("GB_Sound")->title()), QKeySequence());
    QTRY_COMPARE(p.window.windowHandle()->title(), QStringLiteral("Tarnbeck - a[*].bin"));
  }

  void windowCannotBeResized() {
    MainWindow& window = program_->window;
    const QSize size(window.Layout().client_width, window.Layout().client_height);
    QCOMPARE(window.size(), size);
    QCOMPARE(window.minimumSize(), size);
    QCOMPARE(window.maximumSize(), size);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  }

  void typingAnExistingSourceEnablesStart() {
    Program& p = *program_;
    const std::string source = p.dir.Path("a.bin");
    testing::WriteRandomFile(source, 10);
    auto* edit = p.Find<QLineEdit>("Ed_Source");
    QTest::keyClicks(edit, QString::fromStdString(source) + "x");
    QCOMPARE(p.app.sources.Get().text, source + "x");  // typed: the typing rule ran
    QVERIFY(!p.form.BtStrt.Enabled());
    QTest::keyClick(edit, Qt::Key_Backspace);  // an edit, not a typed character
    QCOMPARE(p.form.Ed_Source.Text(), source);
    QCOMPARE(p.app.sources.Get().text, source + "x");
    QTRY_VERIFY(p.Find<QPushButton>("BtStrt")->isEnabled());
  }

  void startCopiesAFileByteExact() {
    Program& p = *program_;
    const std::string source = p.dir.Path("big.bin");
    const std::int64_t size = 3 * 1024 * 1024 + 17;
    testing::WriteRandomFile(source, size);
    const std::string folder = p.dir.Path("out");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));

    QTest::mouseClick(p.Find<QCheckBox>("CB_ExitOnEnd"), Qt::LeftButton);
    QVERIFY(!p.form.CB_ExitOnEnd.Ticked());
    QVERIFY(p.TypeJob(source, folder));
    QCOMPARE(p.form.Ed_Destination.Text(), folder);
    auto* start = p.Find<QPushButton>("BtStrt");
    QTest::mouseClick(start, Qt::LeftButton);

    const std::string destination = folder + "/big.bin";
    QTRY_VERIFY_WITH_TIMEOUT(testing::FileSize(destination) == size, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        p.Find<QLabel>("Pn_File")->text() ==
            QString::fromStdString(p.texts.Get(settings::LanguageText::F_SuccessSession)),
        60000);
    QTRY_COMPARE(start->text(), QStringLiteral("Пуск"));
    QVERIFY(p.Find<QPushButton>("BtSource")->isEnabled());
    // The completed job is deleted (CB_DelSuccessSession): the boxes are emptied, Start is off.
    QTRY_COMPARE(p.Find<QLineEdit>("Ed_Source")->text(), QString());
    QVERIFY(!start->isEnabled());
    QVERIFY(testing::SameContents(source, destination));
    QCOMPARE(p.closes, 0);
    QVERIFY(p.dialogs.Messages().empty());
  }

  // A grey Start says why, on its tooltip and (once the box names something) on the status strip;
  // Enter in a box starts the copy once Start is on.
  void startSaysWhyItIsGreyAndEnterStartsTheCopy() {
    Program& p = *program_;
    auto* start = p.Find<QPushButton>("BtStrt");
    auto* strip = p.Find<QLabel>("Pn_File");
    QTRY_COMPARE(start->toolTip(), AsToolTip(QStringLiteral("Выберите файлы для копирования")));
    QCOMPARE(strip->text(), QString());

    auto* source_box = p.Find<QLineEdit>("Ed_Source");
    QTest::keyClicks(source_box, QString::fromStdString(p.dir.path()));
    QTRY_COMPARE(strip->text(), QStringLiteral("Источник — папка: выберите файлы в ней"));
    QCOMPARE(start->toolTip(), AsToolTip(strip->text()));
    QVERIFY(!start->isEnabled());
    QTest::keyClick(source_box, Qt::Key_Return);  // Start is off: nothing
    QVERIFY(!p.job.JobActive());

    const std::string source = p.dir.Path("a.bin");
    testing::WriteRandomFile(source, 100'000);
    source_box->clear();
    QTest::keyClicks(source_box, QString::fromStdString(source));
    QTRY_VERIFY(start->isEnabled());
    QTRY_COMPARE(start->toolTip(), QString());
    QCOMPARE(strip->text(), QString());
    const std::string folder = p.dir.Path("out");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    auto* destination_box = p.Find<QLineEdit>("Ed_Destination");
    QTest::keyClicks(destination_box, QString::fromStdString(folder));
    QTest::keyClick(destination_box, Qt::Key_Return);
    QTRY_VERIFY(testing::SameContents(source, folder + "/a.bin"));
    QTRY_VERIFY(!p.job.JobActive());
  }

  // A second copy of the same file finds it complete: the box says the files coincide, and the
  // strip shows the success text on green; the figures of the first job are gone.
  void aFileFoundCompleteIsGreenAndTheFiguresAreTheJobsOwn() {
    Program& p = *program_;
    p.form.CB_DelSuccessSession.SetTicked(false);
    p.form.CB_ExitOnEnd.SetTicked(false);
    const std::string source = p.dir.Path("a.bin");
    testing::WriteRandomFile(source, 200'000);
    const std::string folder = p.dir.Path("out");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    QVERIFY(p.TypeJob(source, folder));
    auto* start = p.Find<QPushButton>("BtStrt");
    auto* strip = p.Find<QLabel>("Pn_File");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY(testing::SameContents(source, folder + "/a.bin"));
    QTRY_VERIFY(!p.job.JobActive());

    p.form.V_El_Time.SetText("9:99:99");
    p.form.V_CurrentSpeed.SetText("99 kbps");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY(!p.dialogs.Messages().empty());
    QTRY_VERIFY(!p.job.JobActive());
    QCOMPARE(QString::fromStdString(p.dialogs.Messages().back().text),
             QString::fromStdString("Файлы " + source + "\rи " + folder + "/a.bin" +
                                    "\rполностью совпадают"));
    // The strip was green after the first copy already: the labels are waited for on their own
    // (the model reaches the widgets through a posted refresh).
    QTRY_COMPARE(strip->text(), QStringLiteral("Копирование завершено"));
    QCOMPARE(strip->palette().color(QPalette::Window), QColor(Qt::green));
    QTRY_VERIFY(p.Find<QLabel>("V_El_Time")->text() != QStringLiteral("9:99:99"));
    QTRY_VERIFY(p.Find<QLabel>("V_CurrentSpeed")->text() != QStringLiteral("99 kbps"));
    QTRY_COMPARE(p.Find<QLabel>("V_TotalSize")->text(), QStringLiteral("195.3 kb"));
  }

  // The play button with a sound the player cannot play (here: no sound device) says why.
  void playSaysWhyTheSoundIsNotPlayed() {
    Program& p = *program_;
    const std::string ding = p.dir.Path("ding.wav");
    testing::WriteRandomFile(ding, 100);
    p.Find<QLineEdit>("Ed_Sound")->setFocus();
    QTest::keyClicks(p.Find<QLineEdit>("Ed_Sound"), QString::fromStdString(ding));
    auto* play = p.Find<QPushButton>("BtPlay");
    QTRY_VERIFY(play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_VERIFY(!p.dialogs.Messages().empty());
    QCOMPARE(QString::fromStdString(p.dialogs.Messages().back().text),
             QString::fromStdString("Звук не может быть воспроизведён\r" + ding +
                                    "\rНет звукового устройства"));
  }

  void stopMidCopyKeepsAPrefixAndASecondStartFinishes() {
    Program& p = *program_;
    const std::string source = p.dir.Path("film.mkv");
    const std::int64_t size = 8 * 1024 * 1024 + 5;
    testing::WriteRandomFile(source, size);
    const std::string folder = p.dir.Path("stick");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    const std::string destination = folder + "/film.mkv";
    // 9 transfers of 300 ms: the figures, refreshed once a second, show before the end.
    p.fs.block_pause_us = 300'000;

    QVERIFY(p.TypeJob(source, folder));
    auto* start = p.Find<QPushButton>("BtStrt");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_COMPARE(start->text(), QStringLiteral("Стоп"));
    // Both bars move and the figures fill while the copy runs.
    QTRY_VERIFY(p.Find<QProgressBar>("PB_File")->value() > 0);
    QTRY_VERIFY(p.Find<QProgressBar>("PB_Job")->value() > 0);
    QVERIFY(p.Find("PB_File")->isVisible() && p.Find("PB_Job")->isVisible());
    for (const char* figure : {"V_FilePercent", "V_JobPercent", "V_IsCopied", "V_TotalSize",
                               "V_El_Time", "V_CurrentSpeed"}) {
      QTRY_VERIFY2(!p.Find<QLabel>(figure)->text().isEmpty(), figure);
    }
    QTest::mouseClick(start, Qt::LeftButton);

    auto* status = p.Find<QLabel>("Pn_File");
    QTRY_COMPARE(start->text(), QStringLiteral("Пуск"));
    QTRY_COMPARE(status->text(),
                 QString::fromStdString(p.texts.Get(settings::LanguageText::F_AbortSession)));
    QTRY_COMPARE(status->palette().color(QPalette::Window), QColor(Qt::red));
    QVERIFY(status->autoFillBackground());
    const std::int64_t kept = testing::FileSize(destination);
    QVERIFY2(kept > 0 && kept < size, qPrintable(QString::number(kept)));
    QVERIFY(testing::IsPrefixOf(destination, source));

    p.fs.block_pause_us = 0;
    QVERIFY(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(status->text() == QString::fromStdString(p.texts.Get(
                                                   settings::LanguageText::F_SuccessSession)),
                             60000);
    QTRY_COMPARE(status->palette().color(QPalette::Window), QColor(Qt::green));
    QVERIFY(testing::SameContents(source, destination));
    QVERIFY(p.dialogs.Messages().empty());
  }

  void pickingEnglishSwitchesCaptionsAndMessages() {
    Program& p = *program_;
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    auto* languages = p.Find<QComboBox>("Cmb_Language");
    languages->setFocus();
    QTRY_VERIFY(languages->hasFocus());
    QTest::keyClick(languages, Qt::Key_Down);  // the next entry, as a user picks it
    QCOMPARE(languages->currentText(), QStringLiteral("English"));

    QTRY_COMPARE(p.Find<QPushButton>("BtStrt")->text(), QStringLiteral("Start"));
    QCOMPARE(p.Find<QLabel>("F_Source")->text(), QStringLiteral("From:"));
    QCOMPARE(p.Find<QCheckBox>("CB_ExitOnEnd")->text(), QStringLiteral("Exit when done"));
    QCOMPARE(p.Find<QGroupBox>("GB_Sound")->title(), QStringLiteral(" Notification sound "));

    // A message of the engine comes in English too: the question for a missing destination.
    const std::string source = p.dir.Path("a.bin");
    testing::WriteRandomFile(source, 100);
    QVERIFY(p.TypeJob(source, p.dir.Path("not yet")));
    QTest::mouseClick(p.Find<QPushButton>("BtStrt"), Qt::LeftButton);
    QTRY_VERIFY(!p.dialogs.Messages().empty());
    // In the plain English of the program's English file.
    QCOMPARE(QString::fromStdString(p.dialogs.Messages().front().text),
             QString::fromStdString("Destination folder\r" + p.dir.Path("not yet") +
                                    "\rdoes not exist. Create it?"));
  }

  void arrowKeysMoveTheFocusToANeighbour_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("down the two boxes") << "Ed_Source" << int{Qt::Key_Down} << "Ed_Destination";
    QTest::newRow("up the two boxes") << "Ed_Destination" << int{Qt::Key_Up} << "Ed_Source";
    QTest::newRow("browse buttons down") << "BtSource" << int{Qt::Key_Down} << "BtDestination";
    QTest::newRow("button to its box") << "BtDestination" << int{Qt::Key_Left} << "Ed_Destination";
    QTest::newRow("across the options")
        << "CB_SaveSession" << int{Qt::Key_Right} << "CB_VerifyFiles";
    QTest::newRow("down the options")
        << "CB_SaveSession" << int{Qt::Key_Down} << "CB_DelSuccessSession";
    QTest::newRow("sound box to the list") << "BtSound" << int{Qt::Key_Right} << "Cmb_Language";
    QTest::newRow("list to the sound") << "Cmb_Language" << int{Qt::Key_Left} << "BtSound";
    QTest::newRow("nothing above") << "Ed_Source" << int{Qt::Key_Up} << "Ed_Source";
    QTest::newRow("Exit to the left") << "BtExit" << int{Qt::Key_Left} << "Cmb_Language";
  }
  void arrowKeysMoveTheFocusToANeighbour() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Program& p = *program_;
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    QWidget* start = p.window.findChild<QWidget*>(from);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(start, static_cast<Qt::Key>(key));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), to);
  }

  void everyCaptionFitsItsControl_data() {
    QTest::addColumn<int>("language");  // the entry of Cmb_Language
    QTest::newRow("Русский") << 0;
    QTest::newRow("English") << 1;
  }
  void everyCaptionFitsItsControl() {
    QFETCH(int, language);
    Program& p = *program_;
    p.form.Cmb_Language.Pick(language);
    QTRY_COMPARE(p.Find<QComboBox>("Cmb_Language")->currentIndex(), language);
    for (QWidget* widget : p.window.findChildren<QWidget*>()) {
      QString text;
      int room = widget->width();
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
        room = label->contentsRect().width();
      } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        text = box->text();
        room = widget->width() -
               (box->sizeHint().width() - box->fontMetrics().horizontalAdvance(text));
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        text = button->text();
        room = widget->width() - 4;
      } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        text = group->title();
      }
      const int needed = widget->fontMetrics().horizontalAdvance(text);
      QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 pixels, has %4")
                                              .arg(widget->objectName(), text)
                                              .arg(needed)
                                              .arg(room)));
    }
  }

  // Every label, in the font it is drawn in, holds the widest text it can show (its caption in
  // the language in force, the widest value of its kind) within its contents rectangle, lies
  // within its container, and overlaps no other control: no caption runs into its value.
  void everyLabelsWidestTextFitsAndOverlapsNothing_data() {
    QTest::addColumn<int>("language");  // the entry of Cmb_Language
    QTest::newRow("Русский") << 0;
    QTest::newRow("English") << 1;
  }
  void everyLabelsWidestTextFitsAndOverlapsNothing() {
    QFETCH(int, language);
    Program& p = *program_;
    p.form.Cmb_Language.Pick(language);
    QTRY_COMPARE(p.Find<QComboBox>("Cmb_Language")->currentIndex(), language);
    QTRY_COMPARE(p.Find<QPushButton>("BtStrt")->text(),
                 language == 0 ? QStringLiteral("Пуск") : QStringLiteral("Start"));
    // Where a label draws its widest text, in its container's coordinates.
    const auto text_place = [](const QLabel* label) {
      int widest = 0;
      QStringList texts = {label->text()};
      for (const std::string_view value : ui::WidestTexts(label->objectName().toStdString())) {
        texts << QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
      }
      for (const QString& text : texts) {
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(text));
      }
      const QRect inside =
          QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                              QSize(widest, label->fontMetrics().height()), label->contentsRect());
      return std::pair{widest, inside.translated(label->pos())};
    };
    int labels = 0;
    for (QLabel* label : p.window.findChildren<QLabel*>()) {
      const QString name = label->objectName();
      if (name.startsWith(QLatin1String("Pn_"))) continue;  // panels: their texts are below
      ++labels;
      const auto [widest, place] = text_place(label);
      QVERIFY2(widest <= label->contentsRect().width(),
               qPrintable(QStringLiteral("%1: the widest text needs %2 pixels, has %3")
                              .arg(name)
                              .arg(widest)
                              .arg(label->contentsRect().width())));
      QWidget* container = label->parentWidget();
      QVERIFY2(container->contentsRect().contains(label->geometry()), qPrintable(name));
      for (QWidget* other : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == label || other->isHidden()) continue;
        const auto* other_label = qobject_cast<const QLabel*>(other);
        const QRect taken =
            other_label != nullptr ? text_place(other_label).second : other->geometry();
        QVERIFY2(!place.intersects(taken),
                 qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
      }
    }
    QCOMPARE(labels, 18);  // the captions, values, percentages, author and mail link
    // The status strip's texts in its bold font: the result texts and why Start is grey.
    auto* strip = p.Find<QLabel>("Pn_File");
    for (const auto text :
         {settings::LanguageText::F_SuccessSession, settings::LanguageText::F_AbortSession}) {
      const QString shown = QString::fromStdString(p.texts.Get(text));
      QVERIFY(strip->fontMetrics().horizontalAdvance(shown) <= strip->contentsRect().width());
    }
    for (const auto text : {settings::Message::Msg_NoSource, settings::Message::Msg_SourceNotFound,
                            settings::Message::Msg_SourceIsFolder}) {
      const QString shown = QString::fromStdString(p.texts.Get(text));
      QVERIFY2(strip->fontMetrics().horizontalAdvance(shown) <= strip->contentsRect().width(),
               qPrintable(shown));
    }
  }

  // Files dropped on the window or the source box become the source, a folder dropped on the
  // destination box the destination, a file on the sound box the sound; every other drag is
  // refused, and refused drags change nothing (a box never takes a file's name as text).
  void dropsTakeFilesAndFoldersAndRefuseEverythingElse() {
    Program& p = *program_;
    const std::string folder = p.dir.Path("мои файлы");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    const std::string a = folder + "/a b.bin";
    const std::string b = folder + "/отчёт.bin";
    testing::WriteRandomFile(a, 10);
    testing::WriteRandomFile(b, 20);
    const std::string stick = p.dir.Path("stick");
    QVERIFY(QDir().mkpath(QString::fromStdString(stick)));
    auto* source_box = p.Find<QLineEdit>("Ed_Source");
    auto* destination_box = p.Find<QLineEdit>("Ed_Destination");

    QVERIFY(DragAndDrop(&p.window, *UriList({a})));
    QCOMPARE(p.form.Ed_Source.Text(), a);
    QVERIFY(DragAndDrop(source_box, *UriList({a, b})));
    QCOMPARE(p.app.sources.Get().text, folder + "/\ra b.bin\rотчёт.bin");
    QTRY_COMPARE(source_box->text(), QString::fromStdString("\"" + a + "\"\"" + b + "\""));
    QTRY_VERIFY(p.Find<QPushButton>("BtStrt")->isEnabled());
    QVERIFY(DragAndDrop(destination_box, *UriList({stick})));
    QCOMPARE(p.form.Ed_Destination.Text(), stick);
    QVERIFY(DragAndDrop(p.Find("Ed_Sound"), *UriList({a})));
    QCOMPARE(p.form.Ed_Sound.Text(), a);

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.bin"))});
    struct Refused {
      QWidget* widget;
      const QMimeData* mime;
    };
    const auto folder_list = UriList({folder});
    const auto file_list = UriList({a});
    for (const Refused& r :
         {Refused{&p.window, &text}, Refused{source_box, &text}, Refused{&p.window, &web},
          Refused{source_box, folder_list.get()}, Refused{destination_box, file_list.get()},
          Refused{destination_box, &text}}) {
      QVERIFY2(!DragAndDrop(r.widget, *r.mime),
               qPrintable(r.widget->objectName() + QLatin1Char(' ') + r.mime->formats().join(',')));
    }
    QCOMPARE(p.form.Ed_Destination.Text(), stick);
    QCOMPARE(p.app.sources.Get().text, folder + "/\ra b.bin\rотчёт.bin");
    QTRY_COMPARE(destination_box->text(), QString::fromStdString(stick));
  }

  // Mid-copy, the figures shown: a picture of the window is kept in the build folder for a person
  // to look at, named after the platform (offscreen, or xcb: a real X server), the language and
  // the scale. Under X it is taken from the screen, as the X server shows the window.
  void aPictureMidCopyIsKept_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("Русский") << 0 << "russian";
    QTest::newRow("English") << 1 << "english";
  }
  void aPictureMidCopyIsKept() {
    QFETCH(int, language);
    QFETCH(QString, name);
    Program& p = *program_;
    p.form.Cmb_Language.Pick(language);
    const std::string source = p.dir.Path("holiday.mkv");
    testing::WriteRandomFile(source, 8 * 1024 * 1024 + 5);
    const std::string folder = p.dir.Path("stick");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    p.fs.block_pause_us = 400'000;  // long enough for the figures of a second
    QVERIFY(p.TypeJob(source, folder));
    QTest::mouseClick(p.Find<QPushButton>("BtStrt"), Qt::LeftButton);
    for (const char* figure : {"V_FilePercent", "V_JobPercent", "V_IsCopied", "V_TotalSize",
                               "V_El_Time", "V_Es_Time", "V_CurrentSpeed", "V_AverSpeed"}) {
      QTRY_VERIFY2_WITH_TIMEOUT(!p.Find<QLabel>(figure)->text().isEmpty(), figure, 20000);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&p.window));
    p.window.repaint();
    const bool x_server = QGuiApplication::platformName() == QLatin1String("xcb");
    const QPixmap picture =
        x_server ? p.window.screen()->grabWindow(p.window.winId()) : p.window.grab();
    const qreal scale = p.window.devicePixelRatio();
    QCOMPARE(picture.size(), p.window.size() * scale);
    QVERIFY(QDir().mkpath(QStringLiteral(TARNBECK_SCREENSHOTS)));
    const QString path =
        QStringLiteral("%1/copying-%2-%3-x%4.png")
            .arg(QStringLiteral(TARNBECK_SCREENSHOTS), QGuiApplication::platformName(), name)
            .arg(scale);
    QVERIFY2(picture.save(path), qPrintable(path));
    p.fs.block_pause_us = 0;
    QTest::mouseClick(p.Find<QPushButton>("BtStrt"), Qt::LeftButton);  // Stop
    QTRY_VERIFY(!p.job.JobActive());
  }

  // Closing the window and clicking Stop, each while the worker copies and while the worker waits
  // for a message box (the destination of the job's first file is larger than its source), with
  // the window's own boxes. The window's thread must never wait for a worker that waits for it:
  // an action held back by the box runs once the box has been answered.
  void closeAndStopNeverHangWhileCopyingOrAsking() {
    program_.reset();
    enum Action { kCloseWhileCopying, kStopWhileCopying, kCloseWhileAsking, kStopWhileAsking };
    for (int round = 0; round < 50; ++round) {
      const auto action = static_cast<Action>(round % 4);
      const bool asking = action == kCloseWhileAsking || action == kStopWhileAsking;
      const bool closing = action == kCloseWhileCopying || action == kCloseWhileAsking;
      Program p(Dialogs::kReal);
      const std::string folder = p.dir.Path("in");
      const std::string stick = p.dir.Path("stick");
      QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
      QVERIFY(QDir().mkpath(QString::fromStdString(stick)));
      testing::WriteRandomFile(folder + "/big.bin", 4 * 1024 * 1024);
      testing::WriteRandomFile(folder + "/small.bin", 10);
      testing::WriteRandomFile(stick + "/small.bin", 20);  // larger: the worker reports it
      p.fs.block_pause_us = 1000;
      p.ChooseSources(folder + (asking ? "\rsmall.bin\rbig.bin" : "\rbig.bin"));
      p.form.Ed_Destination.SetText(stick);
      auto* start = p.Find<QPushButton>("BtStrt");
      QTRY_VERIFY(start->isEnabled());
      QTest::mouseClick(start, Qt::LeftButton);

      bool acted = false;
      const auto act = [&] {
        acted = true;
        if (closing) {
          p.window.close();  // as the session's end does: not held back by a box's modality
        } else {
          start->click();
        }
      };
      bool held_while_asked = false;
      QTimer answer;  // a box runs its own loop: the action is taken from inside it
      if (asking) {
        connect(&answer, &QTimer::timeout, [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (box == nullptr) return;
          answer.stop();
          act();
          held_while_asked = p.window.isVisible() && p.job.JobActive();
          box->button(QMessageBox::Ok)->click();
        });
        answer.start(5);
      } else {
        QTRY_VERIFY(testing::FileSize(stick + "/big.bin") > 0);
        act();
      }

      QTRY_VERIFY(acted);
      // The job has ended.
      QTRY_VERIFY(!p.job.JobActive());
      if (closing) {
        QTRY_VERIFY(!p.window.isVisible());
        QCOMPARE(p.closes, 1);
      } else {
        QTRY_COMPARE(start->text(), QStringLiteral("Пуск"));
      }
      if (asking) QVERIFY(held_while_asked);
      const std::string copied = stick + "/big.bin";
      if (QFile::exists(QString::fromStdString(copied))) {
        QVERIFY(testing::IsPrefixOf(copied, folder + "/big.bin"));
        // Nothing holds the file any more: it can be taken for writing.
        QVERIFY(platform::SystemFileSystem().OpenDestination(copied).ok());
      }
    }
  }

  // A job of a file and 200 missing sources with the window's own boxes: the first box is
  // answered, and the job has ended by then; the other 199 come in one box after it.
  void aJobOfManyMissingSourcesEndsAfterOneAnswer() {
    program_.reset();
    Program p(Dialogs::kReal);
    const std::string folder = p.dir.Path("in");
    const std::string stick = p.dir.Path("stick");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    QVERIFY(QDir().mkpath(QString::fromStdString(stick)));
    testing::WriteRandomFile(folder + "/first.bin", 1000);  // Start needs the first to exist
    std::string list = folder + "\rfirst.bin";
    for (int i = 0; i < 200; ++i) list += "\rmissing-" + std::to_string(i) + ".bin";
    p.ChooseSources(list);
    p.form.Ed_Destination.SetText(stick);
    auto* start = p.Find<QPushButton>("BtStrt");
    QTRY_VERIFY(start->isEnabled());

    struct Box {
      QString text;
      bool job_active;
    };
    std::vector<Box> boxes;
    QTimer answer;  // a box runs its own loop: it is answered from inside it
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      boxes.push_back({box->text(), p.job.JobActive()});
      box->button(QMessageBox::Ok)->click();
    });
    answer.start(5);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.empty() && p.job.WaitForJobEnd(0), 30000);
    answer.stop();

    QCOMPARE(boxes.size(), std::size_t{2});
    QVERIFY(boxes[0].job_active);
    QCOMPARE(boxes[0].text, QString::fromStdString("Ошибка открытия исходного файла\n" + folder +
                                                   "/missing-0.bin\nНет такого файла или папки"));
    QVERIFY2(!boxes[1].job_active, "the job waited for a second answer");
    QVERIFY2(boxes[1].text.startsWith(QStringLiteral("Ещё не скопировано файлов: 199\n\n")),
             qPrintable(boxes[1].text));
    QTRY_COMPARE(start->text(), QStringLiteral("Пуск"));
    QVERIFY(p.window.isVisible());
  }

  // A request to end the program (the session ends: SIGTERM, raised here for real) closes the
  // window as its close box does, while the job copies and while it waits for a box nobody will
  // answer: the job stops, its file stays a prefix, and the close saves the unfinished job.
  void aRequestToEndClosesTheWindowAndSavesTheJob_data() {
    QTest::addColumn<bool>("asking");
    QTest::newRow("while copying") << false;
    QTest::newRow("while a box waits") << true;
  }
  void aRequestToEndClosesTheWindowAndSavesTheJob() {
    QFETCH(bool, asking);
    program_.reset();
    Program p(Dialogs::kReal);
    platform::EndRequests requests;
    const CloseOnEndRequest close_on_end(requests, p.window, p.qt_dialogs);
    const std::string folder = p.dir.Path("in");
    const std::string stick = p.dir.Path("stick");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    QVERIFY(QDir().mkpath(QString::fromStdString(stick)));
    testing::WriteRandomFile(folder + "/big.bin", 8 * 1024 * 1024);
    testing::WriteRandomFile(folder + "/small.bin", 10);
    testing::WriteRandomFile(stick + "/small.bin", 20);  // larger: the worker asks a box
    p.fs.block_pause_us = 20'000;                        // a slow stick: the request comes mid-copy
    const std::string list = folder + (asking ? "\rsmall.bin\rbig.bin" : "\rbig.bin");
    p.ChooseSources(list);
    const std::string job_list = p.app.sources.Get().text;
    p.form.Ed_Destination.SetText(stick);
    p.form.CB_SaveSession.SetTicked(true);
    auto* start = p.Find<QPushButton>("BtStrt");
    QTRY_VERIFY(start->isEnabled());

    bool raised = false;
    QTimer end;  // from inside the box's own loop when it waits for one
    connect(&end, &QTimer::timeout, [&] {
      const bool box_open = QApplication::activeModalWidget() != nullptr;
      if (raised || box_open != asking) return;
      if (!asking && testing::FileSize(stick + "/big.bin") == 0) return;
      raised = true;
      std::raise(SIGTERM);
    });
    end.start(5);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(raised && !p.window.isVisible(), 30000);
    end.stop();

    QCOMPARE(p.closes, 1);
    QTRY_VERIFY(p.job.WaitForJobEnd(0));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const std::string copied = stick + "/big.bin";
    if (QFile::exists(QString::fromStdString(copied))) {
      QVERIFY(testing::IsPrefixOf(copied, folder + "/big.bin"));
      QVERIFY(testing::FileSize(copied) < 8 * 1024 * 1024);
    }
    settings::SettingsValues saved;
    QVERIFY(
        settings::ReadSettings(platform::SystemFileSystem(), p.dir.Path("tarnbeck.ini"), saved));
    QCOMPARE(QString::fromStdString(saved.Source), QString::fromStdString(job_list));
    QCOMPARE(saved.Destination, stick);
  }

  // Stop asks the job to stop and returns at once; on a slow stick the job ends only after the
  // block under way. A second click (a double click on Stop) in that time does nothing, and the
  // close box waits for the job to end, then closes and saves. The window stays live throughout.
  void aClickAndACloseWhileAStopEndsAreSafe() {
    program_.reset();
    Program p(Dialogs::kReal);
    const std::string source = p.dir.Path("film.mkv");
    testing::WriteRandomFile(source, 8 * 1024 * 1024);
    const std::string folder = p.dir.Path("stick");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    p.fs.block_pause_us = 300'000;  // a stick so slow that a stop waits for a block to end
    QVERIFY(p.TypeJob(source, folder));
    auto* start = p.Find<QPushButton>("BtStrt");
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY(testing::FileSize(folder + "/film.mkv") > 0);

    start->click();  // Stop: returns before the job has ended
    QVERIFY(p.job.JobActive());
    QCOMPARE(p.form.BtStrt.Text(), "Пуск");  // the model at once, the widget at its refresh
    start->click();                          // inside the stop: nothing
    p.window.close();
    QVERIFY(p.window.isVisible());  // put off until the job has ended
    QCOMPARE(p.closes, 0);
    QTRY_VERIFY(!p.window.isVisible());
    QCOMPARE(p.closes, 1);
    QVERIFY(!p.job.JobActive());  // the click inside started nothing
    QVERIFY(testing::IsPrefixOf(folder + "/film.mkv", source));
    QVERIFY(testing::FileSize(folder + "/film.mkv") < 8 * 1024 * 1024);
    QVERIFY(platform::SystemFileSystem().FileExists(p.dir.Path("tarnbeck.ini")));
  }

  // Tab goes in reading order: rows from top to bottom, left to right within a row, and round;
  // Shift+Tab goes back.
  void tabGoesInReadingOrder() {
    Program& p = *program_;
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    p.form.BtStrt.SetEnabled(true);  // so that every control takes the focus
    QTRY_VERIFY(p.Find("BtStrt")->isEnabled());
    const QStringList order = {"Ed_Source",
                               "BtSource",
                               "Ed_Destination",
                               "BtDestination",
                               "CB_SaveSession",
                               "CB_VerifyFiles",
                               "CB_DelSuccessSession",
                               "CB_ExitOnEnd",
                               "Ed_Sound",
                               "BtSound",
                               "BtPlay",
                               "Cmb_Language",
                               "BtStrt",
                               "BtExit",
                               "Ed_Source"};
    p.form.BtPlay.SetEnabled(true);
    QTRY_VERIFY(p.Find("BtPlay")->isEnabled());
    QWidget* first = p.Find(qPrintable(order.front()));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    for (qsizetype i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtExit"));
  }

  void aChangeOnAnotherThreadReachesTheWidget() {
    Program& p = *program_;
    std::thread worker([&p] {
      p.form.V_El_Time.SetText("00:01:02");
      p.form.PB_File.SetMaximum(std::int64_t{1} << 40);
      p.form.PB_File.SetPosition(std::int64_t{1} << 39);
    });
    worker.join();
    QTRY_COMPARE(p.Find<QLabel>("V_El_Time")->text(), QStringLiteral("00:01:02"));
    QTRY_COMPARE(p.Find<QProgressBar>("PB_File")->value(), kBarSteps / 2);
  }

  void theMailLinkAnswersTheMouse() {
    Program& p = *program_;
    QVERIFY(QTest::qWaitForWindowExposed(&p.window));
    auto* mail = p.Find<QLabel>("F_Mail");
    QCOMPARE(mail->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(mail, QPoint(10, 5));
    QTRY_COMPARE(mail->palette().color(QPalette::WindowText), QColor(Qt::red));
    QTest::mouseClick(mail, Qt::LeftButton);
    QCOMPARE(p.opened_urls, std::vector<std::string>{"mailto:tarnbeck@example.org"});
  }

  void aCloseRequestClosesTheWindowAndSavesTheSettings() {
    Program& p = *program_;
    p.form.window.RequestClose();
    QTRY_VERIFY(!p.window.isVisible());
    QCOMPARE(p.closes, 1);
    QVERIFY(platform::SystemFileSystem().FileExists(p.dir.Path("tarnbeck.ini")));
  }

  void aWorkersQuestionIsAskedOnTheGuiThread() {
    QtDialogService service;
    // The answer, given in advance: Yes on the question box once it shows.
    QString shown;
    bool plain = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = box->text();
      plain = box->textFormat() == Qt::PlainText;
      box->button(QMessageBox::Yes)->click();
    });
    answer.start(10);
    std::atomic<bool> answered{false};
    bool result = false;
    std::thread worker([&] {
      result = service.ShowMessage(model::MessageKind::kYesNo, "Tarnbeck", "<b>one</b>\rtwo");
      answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    worker.join();
    QVERIFY(result);
    QVERIFY(plain);
    QCOMPARE(shown, QStringLiteral("<b>one</b>\ntwo"));
  }

  void barStepsMapTheWholeRange_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<int>("step");
    QTest::newRow("empty range") << qint64{0} << qint64{0} << 0;
    QTest::newRow("start") << qint64{0} << qint64{1000} << 0;
    QTest::newRow("half") << qint64{500} << qint64{1000} << 5000;
    QTest::newRow("end") << qint64{1000} << qint64{1000} << kBarSteps;
    QTest::newRow("past 2^31") << (qint64{1} << 32) << (qint64{1} << 33) << 5000;
    QTest::newRow("largest") << qint64{INT64_MAX} << qint64{INT64_MAX} << kBarSteps;
    QTest::newRow("just below the end")
        << qint64{INT64_MAX - 1} << qint64{INT64_MAX} << kBarSteps - 1;
  }
  void barStepsMapTheWholeRange() {
    QFETCH(qint64, position);
    QFETCH(qint64, maximum);
    QFETCH(int, step);
    QCOMPARE(BarStep(position, maximum), step);
  }

  void fileDialogResultTakesTheModelsForm_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("result");
    QTest::newRow("one file") << QStringList{"/home/u/a.txt"} << "/home/u/a.txt";
    QTest::newRow("several") << QStringList{"/home/u/a.txt", "/home/u/b c.txt"}
                             << "/home/u\ra.txt\rb c.txt";
    QTest::newRow("several in the root") << QStringList{"/a", "/b"} << "/\ra\rb";
  }
  void fileDialogResultTakesTheModelsForm() {
    QFETCH(QStringList, paths);
    QFETCH(QString, result);
    std::vector<std::string> chosen;
    for (const QString& path : paths) chosen.push_back(path.toStdString());
    QCOMPARE(QString::fromStdString(FileDialogResult(chosen)), result);
  }

 private:
  std::unique_ptr<Program> program_;
};

}  // namespace tarnbeck::qt

QTEST_MAIN(tarnbeck::qt::WindowTest)
#include "window_test.moc"
