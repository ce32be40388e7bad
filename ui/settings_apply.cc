/*
 * Moves settings between the settings file and the window, and puts a language's texts in force.
 * ValuesOfTheWindow gathers what the window and app context hold now. LoadSettings hands that to
 * the file reader as defaults and writes the result back. SaveSettings starts from it and blanks
 * the job unless it is kept. ApplyLanguage loads a language file into the message table, the texts
 * and the captions.
 */
#include "ui/settings_apply.h"

#include "engine/source_list.h"
#include "settings/languages.h"
#include "settings/text_encoding.h"
#include "ui/job_presenter.h"

namespace tarnbeck::ui {
namespace {

// The values the window holds now.
settings::SettingsValues ValuesOfTheWindow(const AppContext& app) {
  const model::MainForm& form = app.form;
  // The source comes from the source list, not the box, because the box shows the list formatted
  // with its count.
  return settings::SettingsValues{
      .Source = app.sources.Get().text,
      .Destination = form.Ed_Destination.Text(),
      .Language = app.CurrentLanguage,
      .Sound = form.Ed_Sound.Text(),
      .SaveNotComplete = form.CB_SaveSession.Ticked(),
      .DeleteComplete = form.CB_DelSuccessSession.Ticked(),
      .Verify = form.CB_VerifyFiles.Ticked(),
      .ExitOnEnd = form.CB_ExitOnEnd.Ticked(),
      .WaitForDeviceMs = app.WaitForDeviceMs,
  };
}

}  // namespace

void LoadSettings(AppContext& app) {
  model::MainForm& form = app.form;
  settings::SettingsValues values = ValuesOfTheWindow(app);
  if (!settings::ReadSettings(app.fs, app.settings_path, values)) return;
  // The count is taken by start-up, once the command line has been looked at.
  app.sources.Set(values.Source, engine::CountSourceItems(values.Source));
  form.Ed_Destination.SetText(values.Destination);
  app.CurrentLanguage = values.Language;
  form.Ed_Sound.SetText(app.fs.FileExists(values.Sound) ? values.Sound : std::string());
  form.CB_SaveSession.SetTicked(values.SaveNotComplete);
  form.CB_DelSuccessSession.SetTicked(values.DeleteComplete);
  form.CB_VerifyFiles.SetTicked(values.Verify);
  form.CB_ExitOnEnd.SetTicked(values.ExitOnEnd);
  app.WaitForDeviceMs = values.WaitForDeviceMs;
}

void SaveSettings(AppContext& app) {
  settings::SettingsValues values = ValuesOfTheWindow(app);
  SourceList::Value list = app.sources.Get();
  // The job is blanked first, so an empty source and destination are written unless the list is
  // kept; a ticked box with the three-character list "a:\\" still writes both empty.
  values.Source.clear();
  values.Destination.clear();
  if (values.SaveNotComplete && settings::Utf8CharacterCount(list.text) > 3) {
    // Drive letters exist only where '\\' separates paths.
    if (platform::kPathSeparator == '\\') {
      list.text = settings::DriveFixUp(std::move(list.text), platform::kPathSeparator);
      // The fixed-up text goes back into the list with its count unchanged, so the window keeps
      // the same list it writes.
      app.sources.Set(list.text, list.count);
    }
    values.Source = list.text;
    values.Destination = app.form.Ed_Destination.Text();
  }
  // A file that cannot be written keeps what it held; the close goes on all the same.
  (void)settings::WriteSettings(app.fs, app.settings_path, values);
}

void ApplyLanguage(AppContext& app, std::string_view name, bool job_active) {
  const std::string path = settings::FindLanguageFile(app.fs, app.language_folders, name);
  if (path.empty()) return;
  const auto values = settings::ReadLanguageFile(app.fs, path, name);
  if (!values) return;
  // The built-in texts first, so that the file's own replace them.
  settings::UseMessagesOf(app.texts, name, settings::ReadLanguageMessages(app.fs, path));
  // A key naming a language text sets that text; otherwise a key naming a control sets its
  // caption; a key matching neither is skipped.
  for (const auto& [key, value] : *values) {
    if (const std::optional<settings::LanguageText> text = settings::LanguageTextOfKey(key)) {
      app.texts.Set(*text, value);
    } else if (model::Control* control = app.form.Find(key)) {
      control->SetText(value);
    }
  }
  // This runs after the loop, so the caption that fits the job replaces any BtStrt caption the
  // file gave.
  app.form.BtStrt.SetText(app.texts.Get(job_active ? settings::LanguageText::BtStrt_Stop
                                                   : settings::LanguageText::BtStrt_Start));
}

void LanguageChanged(AppContext& app, const JobPresenter& job) {
  // It is stored before applying, so a later SaveSettings writes this language even when no file
  // is found for it.
  app.CurrentLanguage = app.form.Cmb_Language.CurrentText();
  ApplyLanguage(app, app.CurrentLanguage, job.JobActive());
}

}  // namespace tarnbeck::ui
