#include "ui/build.h"

#include "engine/job_control.h"
#include "settings/languages.h"
#include "settings/settings_file.h"
#include "settings/start_up.h"

namespace tarnbeck::ui {

void BuildMainWindow(UiContext& ui, const std::vector<std::string>& parameters) {
  settings::AppContext& app = ui.app;
  model::MainForm& form = app.engine.form;
  UiContext* const u = &ui;

  form.Ed_Source.SetChangeHandler([u] { SourceChanged(*u); });
  form.Ed_Source.SetTypedHandler(
      [u](const std::string& text_after) { settings::SourceTyped(u->app, text_after); });
  form.Ed_Sound.SetChangeHandler([u] { SoundChanged(*u); });
  form.Cmb_Language.SetChangeHandler([u] { settings::LanguageChanged(u->app); });

  form.BtStrt.SetClickHandler([u] { engine::StartStopClick(u->app.engine); });
  form.BtSource.SetClickHandler([u] { BrowseSource(*u); });
  form.BtDestination.SetClickHandler([u] { BrowseDestination(*u); });
  form.BtSound.SetClickHandler([u] { BrowseSound(*u); });
  form.BtPlay.SetClickHandler([u] { PlayClick(*u); });
  form.BtExit.SetClickHandler([u] { ExitClick(*u); });

  form.F_Mail.SetClickHandler([u] { MailClick(*u); });
  form.F_Mail.SetMouseMoveHandler([u] { MailHover(*u); });
  form.F_Mail.SetMouseLeaveHandler([u] { MailLeave(*u); });

  settings::StartUp(app, parameters);
}

void CloseMainWindow(UiContext& ui) { settings::SaveSettings(ui.app); }

}  // namespace tarnbeck::ui
