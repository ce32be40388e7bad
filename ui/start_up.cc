#include "ui/start_up.h"

#include "engine/source_list.h"
#include "platform/long_path.h"
#include "settings/languages.h"
#include "settings/list_file.h"
#include "settings/messages.h"
#include "settings/text_case.h"
#include "ui/job_presenter.h"
#include "ui/settings_apply.h"

namespace tarnbeck::ui {
namespace {

void ShowSourceList(AppContext& app, std::string text, int count) {
  // The list first: the box's change handler reads it.
  app.sources.Set(text, count);
  app.form.Ed_Source.SetText(engine::FormatSourceBox(text, count));
}

// A CR separates the items of a source list: a source whose name holds one would be read as other
// names. Such a source is refused with a message and never taken. True when it was refused.
bool RefuseNameWithCR(AppContext& app, const std::string& source) {
  if (source.find(engine::kCR) == std::string::npos) return false;
  app.form.ShowMessage(model::MessageKind::kOwnedOk,
                       settings::OutcomeMessage(app.texts, engine::Outcome::OutcomeSourceNameHasCR,
                                                source, std::string()));
  return true;
}

// Takes the source of a hand-over: a plain file, or the files a list file names.
void TakeSource(AppContext& app, const std::string& source) {
  if (!settings::IsTempListFile(source, app.fs.TempFolder())) {
    ShowSourceList(app, source, 1);
    return;
  }
  auto text = app.fs.ReadWholeFile(source, kMaxListFileBytes);
  if (!text.ok()) {
    app.form.ShowMessage(model::MessageKind::kOwnedOk,
                         app.texts.Get(settings::Message::Msg_ListError));
    return;
  }
  const settings::ListFileSourceList list = settings::SourceListFromListFile(text.value(), app.fs);
  if (!list.text.empty()) ShowSourceList(app, list.text, list.count);
}

// A source and a destination (and maybe "/START") handed over on the command line.
void TakeOverJob(UiContext& ui, const std::vector<std::string>& parameters) {
  AppContext& app = ui.app;
  model::MainForm& form = app.form;
  const std::string& source = parameters[0];
  const std::string& destination = parameters[1];
  const bool start = parameters.size() == 3 && settings::AsciiUpper(parameters[2]) == "/START";
  // The program's exit status answers for a job it was asked to start, even one it cannot begin.
  if (start) ui.job.NoteStartRequested();
  ShowSourceList(app, "", 1);
  form.Ed_Destination.SetText("");

  if (!RefuseNameWithCR(app, source) && app.fs.FileExists(source)) {
    TakeSource(app, source);
    if (app.fs.DirectoryExists(destination)) {
      form.Ed_Destination.SetText(destination);
      if (start) ui.job.StartStopClick();
    }
  }
  // Nothing was taken: there is nothing to do.
  if (form.Ed_Source.Text() == form.Ed_Destination.Text()) form.window.RequestClose();
}

}  // namespace

void StartUp(UiContext& ui, const std::vector<std::string>& parameters) {
  AppContext& app = ui.app;
  model::MainForm& form = app.form;
  // A saved language (LoadSettings) wins over this one.
  app.CurrentLanguage = FirstStartLanguage(app);
  form.Cmb_Language.SetCurrentIndex(0);
  form.BtPlay.SetEnabled(false);

  LoadSettings(app);
  ApplyLanguage(app, app.CurrentLanguage, ui.job.JobActive());
  form.Cmb_Language.SetCurrentIndex(settings::AsciiUpper(app.CurrentLanguage) == "ENGLISH" ? 1 : 0);
  const std::string saved = app.sources.Get().text;
  ShowSourceList(app, saved, engine::CountSourceItems(saved));

  form.PB_File.SetVisible(false);
  form.PB_Job.SetVisible(false);
  form.window.SetFocus("BtSource");

  // Start's hint from the first: the box's change handler runs only when its text changes.
  RetellStartRefusal(ui);
  if (parameters.size() >= 2) {
    TakeOverJob(ui, parameters);
  } else if (parameters.size() == 1 && !RefuseNameWithCR(app, parameters[0])) {
    ShowSourceList(app, platform::ExpandLongPath(app.fs, parameters[0]), 1);
  }
}

std::string FirstStartLanguage(const AppContext& app) {
  const std::string_view wanted = app.locale_language == "ru" ? "Русский" : "English";
  if (settings::FindLanguageFile(app.fs, app.language_folders, wanted).empty()) {
    return std::string(settings::kDefaultLanguage);
  }
  return std::string(wanted);
}

void SourceTyped(AppContext& app, const std::string& text_after) { app.sources.Set(text_after, 1); }

}  // namespace tarnbeck::ui
