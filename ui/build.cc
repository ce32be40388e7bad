/*
 * Connects each control's events to the handlers and the job presenter, then runs the start-up.
 * The two close functions ask the presenter whether a job still holds the window open, and save
 * the settings before allowing the close.
 */
#include "ui/build.h"

#include "ui/job_presenter.h"
#include "ui/settings_apply.h"
#include "ui/start_up.h"

namespace tarnbeck::ui {

void BuildMainWindow(UiContext& ui, const std::vector<std::string>& parameters) {
  model::MainForm& form = ui.app.form;
  // The handlers capture this pointer rather than a copy, so all of them share the one context the
  // caller keeps alive.
  UiContext* const u = &ui;

  form.Ed_Source.SetChangeHandler([u] { SourceChanged(*u); });
  form.Ed_Source.SetTypedHandler(
      [u](const std::string& text_after) { SourceTyped(u->app, text_after); });
  form.Ed_Sound.SetChangeHandler([u] { SoundChanged(*u); });
  form.Cmb_Language.SetChangeHandler([u] {
    // The language changes first, so the refusal retold afterwards comes out in the new language's
    // texts.
    LanguageChanged(u->app, u->job);
    RetellStartRefusal(*u);
  });
  // Enter in either box starts the job when none runs; it never stops one.
  form.Ed_Source.SetEnterHandler([u] { u->job.StartIfIdle(); });
  form.Ed_Destination.SetEnterHandler([u] { u->job.StartIfIdle(); });

  form.BtStrt.SetClickHandler([u] { u->job.StartStopClick(); });
  form.BtSource.SetClickHandler([u] { BrowseSource(*u); });
  form.BtDestination.SetClickHandler([u] { BrowseDestination(*u); });
  form.BtSound.SetClickHandler([u] { BrowseSound(*u); });
  form.BtPlay.SetClickHandler([u] { PlayClick(*u); });
  form.BtExit.SetClickHandler([u] { ExitClick(*u); });

  form.F_Mail.SetClickHandler([u] { MailClick(*u); });
  form.F_Mail.SetMouseMoveHandler([u] { MailHover(*u); });
  form.F_Mail.SetMouseLeaveHandler([u] { MailLeave(*u); });

  // Runs last, so that boxes the start-up fills already run their change handlers.
  StartUp(ui, parameters);
}

bool CloseMainWindow(UiContext& ui) {
  if (!ui.job.CloseRequested()) return false;
  SaveSettings(ui.app);
  return true;
}

bool CloseStuckJob(UiContext& ui) {
  if (!ui.job.JobActive()) return false;
  // The job has not ended, so it is stopped without ceremony and the settings are saved as at any
  // close.
  ui.job.StopQuietly();
  SaveSettings(ui.app);
  return true;
}

}  // namespace tarnbeck::ui
