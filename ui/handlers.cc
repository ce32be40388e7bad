/*
 * Handles the window's browse, play, exit, link and box-change events against the window model,
 * the file system and the shared source list. TakeSources sets the list before the box, because
 * the box's change handler, SourceChanged, reads the list through StartRefusal. SourceChanged uses
 * it to enable BtStrt and to word both its hint and the status strip. Dialog results pass through
 * SourceListFromDialog and TakeSources, the same path that drops take.
 */
#include "ui/handlers.h"

#include <algorithm>
#include <optional>

#include "engine/source_list.h"
#include "platform/long_path.h"
#include "settings/messages.h"
#include "ui/job_presenter.h"

namespace tarnbeck::ui {
namespace {

using platform::kPathSeparator;

model::MainForm& Form(UiContext& ui) { return ui.app.form; }

// Empties the six value labels, so nothing they show belongs to an earlier choice of sources.
void EmptyValueLabels(model::MainForm& form) {
  for (model::Label* label : {&form.V_El_Time, &form.V_Es_Time, &form.V_CurrentSpeed,
                              &form.V_AverSpeed, &form.V_IsCopied, &form.V_TotalSize}) {
    label->SetText("");
  }
}

}  // namespace

std::string SourceDialogFolder(std::string_view list, int count, std::string_view box_text,
                               const platform::FileSystem& fs, std::string_view fallback_folder) {
  const std::string first = engine::GetSourceItem(list, count, 1);
  // The list's item 1 is made a full path before its folder is taken, so a relative item still
  // yields a whole folder.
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
  // A single path holds no CR, and its count becomes 1 rather than 0.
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
    TakeSources(app, SourceListFromDialog(*result));
  } else {
    EmptyValueLabels(form);
  }
}

void TakeSources(AppContext& app, const engine::SourceListText& chosen) {
  // The list first: setting the box runs SourceChanged, which reads it.
  app.sources.Set(chosen.text, chosen.count);
  app.form.Ed_Source.SetText(engine::FormatSourceBox(chosen.text, chosen.count));
  EmptyValueLabels(app.form);
}

void BrowseDestination(UiContext& ui) {
  model::MainForm& form = Form(ui);
  if (const std::optional<std::string> folder = form.FolderDialog.Run()) {
    form.Ed_Destination.SetText(*folder);
  }
}

void BrowseSound(UiContext& ui) {
  model::MainForm& form = Form(ui);
  const bool sounds = ui.app.fs.DirectoryExists(ui.sounds_folder);
  form.FileDialog.SetInitialFolder(sounds ? ui.sounds_folder : ui.fallback_folder);
  if (const std::optional<std::string> result = form.FileDialog.Run()) {
    form.Ed_Sound.SetText(*result);
  }
}

void PlayClick(UiContext& ui) {
  AppContext& app = ui.app;
  // A click while the aside sound still plays returns before any file is checked.
  if (ui.job.SoundAsidePlaying()) return;
  const std::string sound = app.form.Ed_Sound.Text();
  const platform::SoundFault fault =
      app.fs.FileExists(sound) ? app.sound.Check(sound) : platform::SoundFault::kNoFile;
  if (fault != platform::SoundFault::kNone) {
    app.form.ShowMessage(model::MessageKind::kOwnedOk,
                         settings::SoundMessage(app.texts, sound, fault));
    return;
  }
  ui.job.PlaySoundAside();
}

void ExitClick(UiContext& ui) { Form(ui).window.RequestClose(); }

std::optional<settings::Message> StartRefusal(const AppContext& app, const std::string& box_text) {
  const SourceList::Value list = app.sources.Get();
  const std::string first =
      list.count == 1 ? box_text : engine::GetSourceItem(list.text, list.count, 1);
  // The checks run in this order: an existing file allows the start, then an empty name, then a
  // folder, and anything else is not found.
  if (app.fs.FileExists(first)) return std::nullopt;
  if (first.empty()) return settings::Message::Msg_NoSource;
  if (app.fs.DirectoryExists(first)) return settings::Message::Msg_SourceIsFolder;
  return settings::Message::Msg_SourceNotFound;
}

namespace {

// Enables BtStrt as the source allows and gives it the reason as its hint; the reason, or empty.
std::string ShowStartRefusal(AppContext& app, const std::string& box) {
  const std::optional<settings::Message> refusal = StartRefusal(app, box);
  const std::string why = refusal ? app.texts.Get(*refusal) : std::string();
  app.form.BtStrt.SetEnabled(!refusal);
  // The hint is set even when empty, so a stale reason disappears once Start is allowed.
  app.form.BtStrt.SetHint(why);
  return why;
}

}  // namespace

void SourceChanged(UiContext& ui) {
  AppContext& app = ui.app;
  model::MainForm& form = app.form;
  const std::string box = form.Ed_Source.Text();
  const std::string why = ShowStartRefusal(app, box);
  // An empty box needs no word on the strip: nothing has been chosen yet.
  form.Pn_File.SetText(box.empty() ? std::string() : why);
  // The strip's colour and file percentage are reset as well, so nothing from before the change
  // stays on the strip.
  form.Pn_File.SetBackground(model::kSystemColour);
  form.V_FilePercent.SetText("");
}

void RetellStartRefusal(UiContext& ui) {
  AppContext& app = ui.app;
  const std::string box = app.form.Ed_Source.Text();
  // While Start is off and the box names something, the strip shows the reason: no job can have
  // put its result there since the box last changed.
  const bool strip_tells = !app.form.BtStrt.Enabled() && !box.empty();
  // strip_tells is read before this call, because the call may enable BtStrt and would hide that
  // the strip held a reason.
  const std::string why = ShowStartRefusal(app, box);
  // An empty reason means the start is now allowed, and the strip is left as it is.
  if (strip_tells && !why.empty()) app.form.Pn_File.SetText(why);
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
