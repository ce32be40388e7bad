// tarnbeck: the desktop program. Assembles the platform, the window model, the job's presenter
// (which owns the copy engine) and the Qt window, then runs the window's message loop.

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/alsa_sound_player.h"
#include "platform/end_requests.h"
#include "platform/process_end.h"
#include "settings/texts.h"
#include "ui/app_context.h"
#include "ui/build.h"
#include "ui/handlers.h"
#include "ui/job_presenter.h"
#include "ui/model/main_form.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/close_on_end_request.h"
#include "ui/qt/dialog_service.h"
#include "ui/qt/window_binding.h"

namespace {

// The exit status of a job asked for on the command line ("/START") that did not end with every
// item complete.
constexpr int kExitNotComplete = 1;

}  // namespace

int main(int argc, char** argv) {
  using namespace tarnbeck;
  // The parameters byte for byte, read before Qt sees the command line: QApplication takes out
  // what it reads as its own options ("-style NAME", "-reverse", "-platform NAME", ...), and
  // arguments() decodes each parameter as text, which turns a name that is not UTF-8 into another
  // name. The command line is the program's: Qt is given only the program's path (its options
  // still come from the environment, QT_QPA_PLATFORM and the like).
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  int qt_argc = 1;
  std::array<char*, 2> qt_argv{argv[0], nullptr};
  QApplication application(qt_argc, qt_argv.data());
  // The desktop entry (tarnbeck.desktop) names the program to the desktop; the icon is its own.
  QGuiApplication::setDesktopFileName(QStringLiteral("tarnbeck"));
  QApplication::setWindowIcon(qt::ApplicationIcon());
  // Before any thread: the player sets alsa-lib's process-wide error handler.
  const std::unique_ptr<platform::SoundPlayer> sound = platform::MakeSystemSoundPlayer();

  qt::QtDialogService dialogs;
  model::MainForm form(dialogs);
  settings::Texts texts;
  qt::MainWindow window(form);
  dialogs.SetOwner(&window);
  window.HoldWhileDialogOpen(dialogs);
  ui::AppContext app = ui::SystemAppContext(form, texts, *sound);
  // After everything its job uses, so that it is destroyed (the job stopped) first.
  ui::JobPresenter job(app);
  ui::UiContext ui{.app = app,
                   .job = job,
                   .fallback_folder = QDir::homePath().toStdString(),
                   .open_url = [](const std::string& url) {
                     QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                   }};
  window.SetCloseHandler([&ui, &window, &job] {
    if (ui::CloseMainWindow(ui)) return true;
    // Put off until the job has ended; a job that does not end (its thread hangs on a share that
    // stopped answering) must not keep the program open: it ends without it.
    QTimer::singleShot(std::chrono::milliseconds(ui::kStuckJobCloseMs), &window, [&ui, &job] {
      if (ui::CloseStuckJob(ui))
        platform::EndProcessNow(job.StartRequestFailed() ? kExitNotComplete : 0);
    });
    return false;
  });
  window.TakeDropsFor(ui);
  // The session's end (SIGTERM), a hang-up (SIGHUP) and Ctrl+C (SIGINT) close the window as its
  // close box does, instead of ending the program where it stands.
  platform::EndRequests end_requests;
  const qt::CloseOnEndRequest close_on_end_request(end_requests, window, dialogs);

  ui::BuildMainWindow(ui, parameters);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  const int status = QApplication::exec();
  // Every close waits for the job to end; a quit without a close (a session manager's) does not. A
  // worker may then wait for a message box, which only this thread can serve: the job is stopped
  // quietly and waited for while the events are served.
  job.StopQuietly();
  while (!job.WaitForJobEnd(10)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // A job the command line asked to start answers for the program: "complete" only when every
  // item of it ended complete.
  if (status == 0 && job.StartRequestFailed()) return kExitNotComplete;
  return status;
}
