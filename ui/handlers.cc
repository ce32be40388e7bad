#include "ui/handlers.h"

#include <algorithm>
#include <optional>

#include "engine/copy_worker.h"
#include "engine/source_list.h"

namespace tarnbeck::ui {
namespace {

using platform::kPathSeparator;

model::MainForm& Form(UiContext& ui) { return ui.app.engine.form; }

// The folder part of a full path: the text before its last separator, keeping the separator
// when the folder is a root ("/", or a drive's "c:\").
std::string FolderOf(const std::string& path) {
  const std::size_t last = path.rfind(kPathSeparator);
  if (last == std::string::npos) return path;
  const bool root = last == 0 || path[last - 1] == ':';
  return path.substr(0, root ? last + 1 : last);
}

}  // namespace

std::string SourceDialogFolder(std::string_view list, int count, std::string_view box_text,
                               const platform::FileSystem& fs, std::string_view fallback_folder) {
  const std::string first = engine::GetSourceItem(list, count, 1);
  if (fs.FileExists(first)) return FolderOf(fs.FullPathName(first));
  const std::string box(box_text);
  if (fs.DirectoryExists(box)) return box;
  return std::string(fallback_folder);
}

DialogSourceList SourceListFromDialog(std::string_view result) {
  DialogSourceList list{.text = std::string(result),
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
  engine::JobContext& ctx = ui.app.engine;
  model::MainForm& form = ctx.form;
  const engine::JobState::SourceListValue current = ctx.job.SourceList();
  form.FileDialog.SetInitialFolder(SourceDialogFolder(
      current.text, current.count, form.Ed_Source.Text(), ctx.fs, ui.fallback_folder));
  if (const std::optional<std::string> result = form.FileDialog.Run()) {
    DialogSourceList chosen = SourceListFromDialog(*result);
    // The list first: setting the box runs SourceChanged, which reads it.
    ctx.job.SetSourceList(chosen.text, chosen.count);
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

void PlayClick(UiContext& ui) { engine::PlayNotificationSoundAside(ui.app.engine); }

void ExitClick(UiContext& ui) { Form(ui).window.RequestClose(); }

void SourceChanged(UiContext& ui) {
  engine::JobContext& ctx = ui.app.engine;
  model::MainForm& form = ctx.form;
  const engine::JobState::SourceListValue list = ctx.job.SourceList();
  const std::string first =
      list.count == 1 ? form.Ed_Source.Text() : engine::GetSourceItem(list.text, list.count, 1);
  form.BtStrt.SetEnabled(ctx.fs.FileExists(first));
  form.Pn_File.SetText("");
  form.Pn_File.SetBackground(model::kSystemColour);
  form.V_FilePercent.SetText("");
}

void SoundChanged(UiContext& ui) {
  engine::JobContext& ctx = ui.app.engine;
  ctx.form.BtPlay.SetEnabled(ctx.fs.FileExists(ctx.form.Ed_Sound.Text()));
}

void MailClick(UiContext& ui) {
  // The address is the label's fixed caption; no language changes it.
  if (ui.open_url) ui.open_url(std::string("mailto:").append(Form(ui).F_Mail.spec().caption));
}

void MailHover(UiContext& ui) { Form(ui).F_Mail.SetTextColour(model::kRed); }

void MailLeave(UiContext& ui) { Form(ui).F_Mail.SetTextColour(model::kMagenta); }

}  // namespace tarnbeck::ui
