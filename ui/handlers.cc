#include "ui/handlers.h"

#include <algorithm>
#include <optional>

#include "engine/source_list.h"
#include "platform/long_path.h"
#include "ui/job_presenter.h"

namespace tarnbeck::ui {
namespace {

using platform::kPathSeparator;

model::MainForm& Form(UiContext& ui) { return ui.app.form; }

}  // namespace

std::string SourceDialogFolder(std::string_view list, int count, std::string_view box_text,
                               const platform::FileSystem& fs, std::string_view fallback_folder) {
  const std::string first = engine::GetSourceItem(list, count, 1);
  if (fs.FileExists(first)) return platform::FolderOf(fs.FullPathName(first));
  const std::string box(box_text);
  if (fs.DirectoryExists(box)) return box;
  return std::string(fallback_folder);
}

engine::SourceListText SourceListFromDialog(std::string_view result) {
  engine::SourceListText list{.text = std::string(result),
                              .count = static_cast<int>(std::ranges::count(result, engine::kCR))};
  const std::size_t first_cr = list.text.find(engine::kCR);
  if (first_cr != std::string::npos &&
      (first_cr == 0 || list.text[first_cr - 1] != kPathSeparator)) {
    list.text.insert(first_cr, 1, kPathSeparator);
  }
  if (list.count == 0) list.count = 1;
  return list;
}

void BrowseSource(UiContext& ui) {
  AppContext& app = ui.app;
  model::MainForm& form = app.form;
  const SourceList::Value current = app.sources.Get();
  form.FileDialog.SetInitialFolder(SourceDialogFolder(
      current.text, current.count, form.Ed_Source.Text(), app.fs, ui.fallback_folder));
  if (const std::optional<std::string> result = form.FileDialog.Run()) {
    const engine::SourceListText chosen = SourceListFromDialog(*result);
    // The list first: setting the box runs SourceChanged, which reads it.
    app.sources.Set(chosen.text, chosen.count);
    form.Ed_Source.SetText(engine::FormatSourceBox(chosen.text, chosen.count));
  }
  for (model::Label* label : {&form.V_El_Time, &form.V_Es_Time, &form.V_CurrentSpeed,
                              &form.V_AverSpeed, &form.V_IsCopied, &form.V_TotalSize}) {
    label->SetText("");
  }
}

void BrowseDestination(UiContext& ui) {
  model::MainForm& form = Form(ui);
  if (const std::optional<std::string> folder = form.FolderDialog.Run()) {
    form.Ed_Destination.SetText(*folder);
  }
}

void BrowseSound(UiContext& ui) {
  model::MainForm& form = Form(ui);
  form.FileDialog.SetInitialFolder(ui.sounds_folder);
  if (const std::optional<std::string> result = form.FileDialog.Run()) {
    form.Ed_Sound.SetText(*result);
  }
}

void PlayClick(UiContext& ui) { ui.job.PlaySoundAside(); }

void ExitClick(UiContext& ui) { Form(ui).window.RequestClose(); }

void SourceChanged(UiContext& ui) {
  AppContext& app = ui.app;
  model::MainForm& form = app.form;
  const SourceList::Value list = app.sources.Get();
  const std::string first =
      list.count == 1 ? form.Ed_Source.Text() : engine::GetSourceItem(list.text, list.count, 1);
  form.BtStrt.SetEnabled(app.fs.FileExists(first));
  form.Pn_File.SetText("");
  form.Pn_File.SetBackground(model::kSystemColour);
  form.V_FilePercent.SetText("");
}

void SoundChanged(UiContext& ui) {
  AppContext& app = ui.app;
  app.form.BtPlay.SetEnabled(app.fs.FileExists(app.form.Ed_Sound.Text()));
}

void MailClick(UiContext& ui) {
  // The address is the label's fixed caption; no language changes it.
  if (ui.open_url) ui.open_url(std::string("mailto:").append(Form(ui).F_Mail.spec().caption));
}

void MailHover(UiContext& ui) { Form(ui).F_Mail.SetTextColour(model::kRed); }

void MailLeave(UiContext& ui) { Form(ui).F_Mail.SetTextColour(model::kMagenta); }

}  // namespace tarnbeck::ui
