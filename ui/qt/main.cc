// tarnbeck: the desktop program. Assembles the platform, the window model, the engine and the Qt
// window, then runs the window's message loop.

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScreen>
#include <QUrl>
#include <string>
#include <vector>

#include "engine/job_context.h"
#include "engine/job_control.h"
#include "engine/job_state.h"
#include "engine/texts.h"
#include "platform/alsa_sound_player.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/locale.h"
#include "settings/app_context.h"
#include "settings/languages.h"
#include "settings/settings_file.h"
#include "ui/build.h"
#include "ui/handlers.h"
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
  engine::Texts texts;
  qt::MainWindow window(form);
  dialogs.SetOwner(&window);
  window.HoldWhileDialogOpen(dialogs);
  engine::JobState job;  // after everything its threads use, so that it is destroyed first
  engine::JobContext ctx{
      .form = form,
      .job = job,
      .texts = texts,
      .fs = fs,
      .clock = platform::SystemClock(),
      .sound = *sound,
      .decimal_separator = platform::DecimalSeparator(),
  };
  settings::AppContext app{.engine = ctx,
                           .settings_path = settings::SettingsFilePath(fs),
                           .language_folders = settings::LanguageFolders(fs)};
  ui::UiContext ui{.app = app,
                   .fallback_folder = QDir::homePath().toStdString(),
                   .open_url = [](const std::string& url) {
                     QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                   }};
  window.SetCloseHandler([&ui] { ui::CloseMainWindow(ui); });

  const QStringList arguments = QApplication::arguments();
  std::vector<std::string> parameters;
  for (qsizetype i = 1; i < arguments.size(); ++i) parameters.push_back(arguments[i].toStdString());
  ui::BuildMainWindow(ui, parameters);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  const int status = QApplication::exec();
  // Every close has ended the job already; a quit without a close (the session ending) has not.
  engine::EndRunningJob(ctx);
  return status;
}
