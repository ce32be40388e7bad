// tarnbeck.exe: the desktop program on Windows. Assembles the platform, the window model, the
// job's presenter (which owns the copy engine) and the native window, then runs the window's
// message loop.

#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/process_end.h"
#include "platform/program_arguments.h"
#include "platform/sound_player.h"
#include "platform/win32/sound_player.h"
#include "platform/win32/wide.h"
#include "settings/texts.h"
#include "ui/app_context.h"
#include "ui/build.h"
#include "ui/handlers.h"
#include "ui/job_presenter.h"
#include "ui/model/main_form.h"
#include "ui/win32/dialog_service.h"
#include "ui/win32/program_icon.h"
#include "ui/win32/window_binding.h"

namespace {

// The exit status of a job asked for on the command line ("/START") that did not end with every
// item complete.
constexpr int kExitNotComplete = 1;
constexpr UINT_PTR kStuckJobTimer = 1;

std::string UserProfileFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(L"USERPROFILE", folder.data(), static_cast<DWORD>(folder.size()));
  if (length == 0 || length >= folder.size()) return "C:\\";
  folder.resize(length);
  return tarnbeck::platform::win32::Utf8(folder);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace tarnbeck;
  // The parameters from GetCommandLineW, split as Windows splits them.
  const std::vector<std::string> parameters = platform::ProgramArguments(0, nullptr);
  const std::unique_ptr<platform::SoundPlayer> sound = platform::MakeSystemSoundPlayer();

  win32ui::Win32DialogService dialogs;
  model::MainForm form(dialogs);
  settings::Texts texts;
  win32ui::MainWindow window(form);
  dialogs.SetOwner(window.Handle());
  win32ui::SetProgramIcon(window.Handle());
  ui::AppContext app = ui::SystemAppContext(form, texts, *sound);
  // After everything its job uses, so that it is destroyed (the job stopped) first.
  ui::JobPresenter job(app);
  ui::UiContext ui{.app = app,
                   .job = job,
                   .fallback_folder = UserProfileFolder(),
                   .sounds_folder = "C:\\Windows\\Media",
                   .open_url = [](const std::string& url) {
                     ShellExecuteW(nullptr, L"open", platform::win32::Wide(url).c_str(), nullptr,
                                   nullptr, SW_SHOWNORMAL);
                   }};
  static ui::UiContext* stuck_ui = nullptr;
  static ui::JobPresenter* stuck_job = nullptr;
  stuck_ui = &ui;
  stuck_job = &job;
  window.SetCloseHandler([&ui, &window] {
    if (ui::CloseMainWindow(ui)) return true;
    // Put off until the job has ended; a job that does not end (its thread hangs on a share that
    // stopped answering) must not keep the program open: it ends without it.
    SetTimer(static_cast<HWND>(window.Handle()), kStuckJobTimer,
             static_cast<UINT>(ui::kStuckJobCloseMs), [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
               KillTimer(hwnd, id);
               if (ui::CloseStuckJob(*stuck_ui)) {
                 platform::EndProcessNow(stuck_job->StartRequestFailed() ? kExitNotComplete : 0);
               }
             });
    return false;
  });

  window.TakeDropsFor(ui);
  ui::BuildMainWindow(ui, parameters);

  window.Show();
  const int status = window.RunMessageLoop();
  // A job may still run when the loop ended without a close; it is stopped quietly and waited for
  // while the messages are served (a worker may wait for a message box).
  job.StopQuietly();
  while (!job.WaitForJobEnd(10)) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // A job the command line asked to start answers for the program: "complete" only when every
  // item of it ended complete.
  if (status == 0 && job.StartRequestFailed()) return kExitNotComplete;
  return status;
}
