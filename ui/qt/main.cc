// tarnbeck: the desktop program. Assembles the platform, the window model, the job's presenter
// (which owns the copy engine) and the Qt window, then runs the window's message loop.

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScreen>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/alsa_sound_player.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/locale.h"
#include "settings/languages.h"
#include "settings/settings_file.h"
#include "settings/texts.h"
#include "ui/app_context.h"
#include "ui/build.h"
#include "ui/handlers.h"
#include "ui/job_presenter.h"
#include "ui/model/main_form.h"
#include "ui/qt/dialog_service.h"
#include "ui/qt/window_binding.h"

int main(int argc, char** argv) {
  using namespace tarnbeck;
  QApplication application(argc, argv);
  // Before any thread: the player sets alsa-lib's process-wide error handler.
  const std::unique_ptr<platform::SoundPlayer> sound = platform::MakeSystemSoundPlayer();
  const platform::FileSystem& fs = platform::SystemFileSystem();

  qt::QtDialogService dialogs;
  model::MainForm form(dialogs);
  settings::Texts texts;
  qt::MainWindow window(form);
  dialogs.SetOwner(&window);
  window.HoldWhileDialogOpen(dialogs);
  ui::AppContext app{.form = form,
                     .texts = texts,
                     .fs = fs,
                     .clock = platform::SystemClock(),
                     .sound = *sound,
                     .decimal_separator = platform::DecimalSeparator(),
                     .settings_path = settings::SettingsFilePath(fs),
                     .language_folders = settings::LanguageFolders(fs)};
  // After everything its job uses, so that it is destroyed (the job stopped) first.
  ui::JobPresenter job(app);
  ui::UiContext ui{.app = app,
                   .job = job,
                   .fallback_folder = QDir::homePath().toStdString(),
                   .open_url = [](const std::string& url) {
                     QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                   }};
  window.SetCloseHandler([&ui] { return ui::CloseMainWindow(ui); });

  const QStringList arguments = QApplication::arguments();
  std::vector<std::string> parameters;
  for (qsizetype i = 1; i < arguments.size(); ++i) parameters.push_back(arguments[i].toStdString());
  ui::BuildMainWindow(ui, parameters);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  const int status = QApplication::exec();
  // Every close waits for the job to end; a quit without a close (the session ending) does not. A
  // worker may then wait for a message box, which only this thread can serve: the job is stopped
  // quietly and waited for while the events are served.
  job.StopQuietly();
  while (!job.WaitForJobEnd(10)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return status;
}
