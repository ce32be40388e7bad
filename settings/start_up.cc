/*
 * Puts the main window in its starting state, reads the saved settings, puts their language in
 * force and shows the saved source list, then takes a job from the command line parameters. Two or
 * more parameters are a source and a destination, with "/START" as an optional third. A single
 * parameter is a source alone. ShowSourceList is the one path by which a source reaches both the
 * job's list and the source box. SourceTyped keeps the job's list in step with what is typed in
 * the box.
 */
#include "settings/start_up.h"

#include "engine/job_control.h"
#include "engine/source_list.h"
#include "platform/long_path.h"
#include "settings/languages.h"
#include "settings/list_file.h"
#include "settings/settings_file.h"
#include "settings/text_case.h"

namespace tarnbeck::settings {
namespace {

// `count` is the number of items in `text`; the job's list and the box receive the same text, so
// they never disagree.
void ShowSourceList(engine::JobContext& ctx, std::string text, int count) {
  // The list first: the box's change handler reads it.
  ctx.job.SetSourceList(text, count);
  ctx.form.Ed_Source.SetText(engine::FormatSourceBox(text, count));
}

// Takes the source of a hand-over: a plain file, or the files a list file names.
void TakeSource(engine::JobContext& ctx, const std::string& source) {
  // Anything other than a list file in the file system's temporary folder is taken as one file
  // named by `source`.
  if (!IsTempListFile(source, ctx.fs.TempFolder())) {
    ShowSourceList(ctx, source, 1);
    return;
  }
  // The read is bounded by kMaxListFileBytes. On any failure the user sees Msg_ListError, and the
  // source stays empty as TakeOverJob left it.
  auto text = ctx.fs.ReadWholeFile(source, kMaxListFileBytes);
  if (!text.ok()) {
    ctx.form.ShowMessage(model::MessageKind::kOwnedOk,
                         ctx.texts.Get(engine::Message::Msg_ListError));
    return;
  }
  const ListFileSourceList list = SourceListFromListFile(text.value(), ctx.fs);
  // A list file that names nothing leaves the source cleared.
  if (!list.text.empty()) ShowSourceList(ctx, list.text, list.count);
}

// A source and a destination (and maybe "/START") handed over on the command line.
void TakeOverJob(AppContext& app, const std::vector<std::string>& parameters) {
  engine::JobContext& ctx = app.engine;
  model::MainForm& form = ctx.form;
  const std::string& source = parameters[0];
  const std::string& destination = parameters[1];
  // Both boxes are cleared first, so a source or destination that does not exist leaves them empty
  // rather than showing the saved job.
  ShowSourceList(ctx, "", 1);
  form.Ed_Destination.SetText("");

  if (ctx.fs.FileExists(source)) {
    TakeSource(ctx, source);
    if (ctx.fs.DirectoryExists(destination)) {
      form.Ed_Destination.SetText(destination);
      // "/START" is recognised in any ASCII case, only as the third of exactly three parameters,
      // and only after both the source and the destination were taken.
      if (parameters.size() == 3 && AsciiUpper(parameters[2]) == "/START") {
        engine::StartStopClick(ctx);
      }
    }
  }
  // Nothing was taken: there is nothing to do.
  if (form.Ed_Source.Text() == form.Ed_Destination.Text()) form.window.RequestClose();
}

}  // namespace

void StartUp(AppContext& app, const std::vector<std::string>& parameters) {
  engine::JobContext& ctx = app.engine;
  model::MainForm& form = ctx.form;
  // The built-in language is set before LoadSettings, so a settings file without Language keeps
  // it.
  app.CurrentLanguage = std::string(kDefaultLanguage);
  form.Cmb_Language.SetCurrentIndex(0);
  form.BtPlay.SetEnabled(false);
  ctx.job.JobFinished = false;

  LoadSettings(app);
  ApplyLanguage(app, app.CurrentLanguage);
  // Index 1 is chosen only for "English" in any ASCII case; every other language, including the
  // default, selects index 0.
  form.Cmb_Language.SetCurrentIndex(AsciiUpper(app.CurrentLanguage) == "ENGLISH" ? 1 : 0);
  const std::string saved = ctx.job.SourceList().text;
  // The settings keep only the text of the list, so its item count is worked out again here.
  ShowSourceList(ctx, saved, engine::CountSourceItems(saved));

  form.PB_File.SetVisible(false);
  form.PB_Job.SetVisible(false);
  form.window.SetFocus("BtSource");
  ctx.job.FileComplete = false;
  ctx.job.JobActive = false;
  ctx.job.CopyRunning = false;

  // TakeOverJob reads only parameters 0 and 1, plus 2 when there are exactly three; any further
  // parameters are ignored.
  if (parameters.size() >= 2) {
    TakeOverJob(app, parameters);
  } else if (parameters.size() == 1) {
    // A single parameter is expanded to its long path and shown as one item, without checking that
    // it exists.
    ShowSourceList(ctx, platform::ExpandLongPath(ctx.fs, parameters[0]), 1);
  }
}

void SourceTyped(AppContext& app, const std::string& text_after) {
  // Typed text always counts as one item, whatever it holds.
  app.engine.job.SetSourceList(text_after, 1);
}

}  // namespace tarnbeck::settings
