#include "ui/job_presenter.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/display_format.h"
#include "engine/source_list.h"
#include "settings/messages.h"
#include "ui/settings_apply.h"

namespace tarnbeck::ui {
namespace {

using engine::Outcome;
using model::MessageKind;
using settings::LanguageText;
using settings::Message;

constexpr std::string_view kCaptionPrefix = "Tarnbeck - ";

// The two fixed texts of job control, each holding both languages (CR between the lines).
constexpr std::string_view kProcessIsRunText = "Процедура копирования выполняется\rProcess is run";

// The sound box's file, when it exists.
std::optional<std::string> NotificationSound(const AppContext& app) {
  std::string sound = app.form.Ed_Sound.Text();
  if (!app.fs.FileExists(sound)) return std::nullopt;
  return sound;
}

void PlayNotificationSound(AppContext& app) {
  if (const auto sound = NotificationSound(app)) app.sound.PlayToEnd(*sound);
}

}  // namespace

// What the engine reports, turned into the window's state. On the job's threads.
class JobPresenter::Events final : public engine::JobObserver, public engine::JobPrompts {
 public:
  explicit Events(JobPresenter& presenter) : p_(presenter), app_(presenter.app_) {}

  bool CreateMissingFolder(const std::string& folder) override {
    return app_.form.ShowMessage(MessageKind::kYesNo,
                                 settings::CreateFolderQuestion(app_.texts, folder));
  }

  void FolderNotCreated(const std::string& folder, const platform::Status&) override {
    app_.form.ShowMessage(MessageKind::kPlainOk,
                          settings::FolderNotCreatedMessage(app_.texts, folder));
  }

  void JobBegun(const engine::JobBegin& begin) override {
    item_count_ = begin.item_count;
    first_box_shown_ = false;
    more_not_copied_ = 0;
    more_messages_.clear();
    figures_seen_ = 0;
    model::MainForm& form = app_.form;
    form.PB_Job.SetMaximum(begin.JobTotalBytes);
    // No figure of an earlier job stands beside this one's: a job that ends within its first
    // second, or fails, shows only what it measured itself.
    for (model::Label* label :
         {&form.V_El_Time, &form.V_Es_Time, &form.V_CurrentSpeed, &form.V_AverSpeed,
          &form.V_IsCopied, &form.V_TotalSize, &form.V_FilePercent, &form.V_JobPercent}) {
      label->SetText("");
    }
  }

  void FileBegun(const engine::FileBegin& begin) override {
    model::MainForm& form = app_.form;
    no_space_shown_ = false;
    form.BtExit.SetEnabled(false);
    form.BtSource.SetEnabled(false);
    form.BtDestination.SetEnabled(false);
    form.BtStrt.SetText(app_.texts.Get(LanguageText::BtStrt_Stop));
    form.window.SetCaption(std::string(kCaptionPrefix) + begin.source);
    form.PB_File.SetVisible(true);
    form.PB_Job.SetVisible(true);
    form.Pn_File.SetText("");
    form.Pn_File.SetBackground(model::kSystemColour);
    form.V_FilePercent.SetText("");
  }

  void FilePairOpened(const engine::FilePair& pair) override {
    app_.form.PB_File.SetMaximum(pair.FileTotalBytes);
    app_.form.PB_File.SetPosition(pair.ResumeOffset);
  }

  void Progress(const engine::ProgressSnapshot& s) override {
    model::MainForm& form = app_.form;
    // The file's size is known once its pair is open; the bar follows a comparison before that.
    if (s.FileTotalBytes > 0) form.PB_File.SetMaximum(s.FileTotalBytes);
    form.PB_File.SetPosition(s.FilePosition);
    form.PB_Job.SetPosition(s.JobCopiedBytes);
    ShowStall(s);
    // While the file waits, the strip's text stands where the bar and its percentage were.
    const bool waiting = s.waiting != engine::Waiting::kNo || stall_shown_;
    form.V_FilePercent.SetText(waiting
                                   ? std::string()
                                   : engine::PercentText(static_cast<double>(s.FilePosition),
                                                         static_cast<double>(s.FileTotalBytes)));
    form.V_JobPercent.SetText(engine::PercentText(static_cast<double>(s.JobCopiedBytes),
                                                  static_cast<double>(s.JobTotalBytes)));
    // The time, speed and amount labels change only at a refresh (once a second), so that a
    // label the user emptied stays empty until then.
    if (s.refreshes == figures_seen_) return;
    figures_seen_ = s.refreshes;
    const engine::FigureTexts t = engine::FormatFigures(s.figures, app_.decimal_separator);
    form.V_El_Time.SetText(t.elapsed);
    form.V_Es_Time.SetText(t.expected);
    form.V_CurrentSpeed.SetText(t.current_speed);
    form.V_AverSpeed.SetText(t.average_speed);
    form.V_TotalSize.SetText(t.total);
    form.V_IsCopied.SetText(t.copied);
  }

  // The strip says what the file waits for, in yellow in place of the file's bar, until the file
  // is back or ends.
  void FileWaiting(const engine::FileWait& wait) override {
    ShowWait(app_.texts.Get(wait.side == engine::Side::kSource ? LanguageText::F_WaitSource
                                                               : LanguageText::F_WaitDestination));
  }

  void FileWaitEnded(int, bool) override { EndWait(); }

  void FileEnded(const engine::FileResult& file) override { FinishFile(&file, false); }

  void FileMessage(const engine::FileResult& file) override {
    if (p_.Quiet()) return;  // the program is ending: no box may wait for an answer
    if (file.outcome == Outcome::OutcomeNoSpace) {
      ShowNoSpaceOnce(MessageKind::kOwnedOk);
    } else if (file.outcome != Outcome::OutcomeCopy) {
      Report(MessageKind::kOwnedOk, settings::OutcomeMessage(app_.texts, file));
    } else if (file.loop_end == engine::CopyLoopEnd::kDestinationChanged) {
      Report(MessageKind::kOwnedOk, settings::FailedCopyMessage(app_.texts, file));
    } else if (!settings::FailedCopyMessage(app_.texts, file).empty()) {
      ShowNoSpaceOnce(MessageKind::kPlainOk);  // the disk is full
    }
  }

  void JobEnded(const engine::JobResult& result) override {
    // Before anything here may close the window.
    p_.NoteJobEnd(result.items_ended == item_count_ && result.items_complete == item_count_);
    const engine::FileResult* last = result.last_file ? &*result.last_file : nullptr;
    if (result.finished) {
      const bool close = FinishFile(last, true);
      if (!job_end_idle_.close_pending && !job_end_idle_.quiet) ShowMoreNotCopied();
      if (close) app_.form.window.RequestClose();
      return;
    }
    // Stopped: the buttons may have been taken again by a file begun just before the stop.
    p_.RestoreIdleButtons();
    FinishFile(last, false);
    const JobPresenter::Idle idle = p_.BecomeIdle();
    if (idle.close_pending) {
      app_.form.window.RequestClose();
    } else if (!idle.quiet) {
      p_.PlaySoundAside();
      ShowMoreNotCopied();
    }
  }

 private:
  // The window's part of finishing a file, and at the end of a job (`job_end`) of the job too:
  // the bars go, the status strip tells how it ended, and the amounts stand. True when the
  // window is to close now (a close came while the job ran, or the job ended complete with
  // CB_ExitOnEnd ticked).
  bool FinishFile(const engine::FileResult* file, bool job_end) {
    model::MainForm& form = app_.form;
    // A whole copy that waits to be made durable with the files after it has not failed; the
    // job's end (which comes after it is on the device) tells whether it is complete.
    const bool complete = file != nullptr && file->complete;
    const bool whole = complete || (file != nullptr && file->awaiting_group_sync);
    bool close = false;
    form.V_JobPercent.SetText("");
    form.window.SetCaption(std::string(model::kWindowCaption));
    if (job_end) {
      form.BtExit.SetEnabled(true);
      form.BtSource.SetEnabled(true);
      form.BtDestination.SetEnabled(true);
      form.BtStrt.SetText(app_.texts.Get(LanguageText::BtStrt_Start));
      // From here on a click starts the next job (the engine begins it once this one's thread
      // has returned), even while the sound below plays.
      job_end_idle_ = p_.BecomeIdle();
      close = job_end_idle_.close_pending;
    }
    const bool single = item_count_ == 1;
    if (form.CB_DelSuccessSession.Ticked() && complete && single) {
      // A completed one-file job is forgotten, so that it is not saved at the close.
      app_.sources.Set("", 1);
      form.Ed_Source.SetText("");
      form.Ed_Destination.SetText("");
    }
    if (job_end && !p_.Quiet()) PlayNotificationSound(app_);

    form.PB_File.SetPosition(0);
    form.PB_File.SetVisible(false);
    form.PB_Job.SetVisible(false);
    form.V_FilePercent.SetText("");

    // A destination found already complete is as complete as one copied now.
    const bool copied_or_found =
        file != nullptr &&
        (file->outcome == Outcome::OutcomeCopy || file->outcome == Outcome::OutcomeAlreadyComplete);
    if (whole && copied_or_found) {
      if (job_end) {
        form.Pn_File.SetText(app_.texts.Get(LanguageText::F_SuccessSession));
        form.Pn_File.SetBackground(model::kGreen);
      }
    } else {
      form.Pn_File.SetText(app_.texts.Get(LanguageText::F_AbortSession));
      form.Pn_File.SetBackground(model::kRed);
    }
    if (complete && job_end && form.CB_ExitOnEnd.Ticked()) close = true;

    const char separator = app_.decimal_separator;
    const engine::ProgressSnapshot s = p_.engine_.Progress();
    const std::int64_t total = single ? (file ? file->FileTotalBytes : 0) : s.JobTotalBytes;
    const std::int64_t copied = single ? (file ? file->FilePosition : 0) : s.JobCopiedBytes;
    form.V_TotalSize.SetText(engine::FormatByteCount(static_cast<double>(total), separator));
    form.V_IsCopied.SetText(engine::FormatByteCount(static_cast<double>(copied), separator));
    form.window.Repaint();
    return close;
  }

  // A call on the file that has not returned for kStallMs (a share whose server stopped answering
  // holds it until its connection gives up) is shown on the strip, as a wait the engine itself
  // cannot report from inside the call; it goes once the file moves again.
  void ShowStall(const engine::ProgressSnapshot& s) {
    const std::int64_t now = app_.clock.NowMs();
    if (s.waiting != engine::Waiting::kNo || s.item != stall_item_ ||
        s.FilePosition != stall_position_) {
      if (stall_shown_ && s.waiting == engine::Waiting::kNo) EndWait();
      stall_shown_ = false;
      stall_item_ = s.item;
      stall_position_ = s.FilePosition;
      stall_since_ms_ = now;
      return;
    }
    if (stall_shown_ || now - stall_since_ms_ < kStallMs) return;
    stall_shown_ = true;
    ShowWait(app_.texts.Get(LanguageText::F_WaitAnswer));
  }

  void ShowWait(const std::string& text) {
    model::MainForm& form = app_.form;
    form.PB_File.SetVisible(false);
    form.V_FilePercent.SetText("");
    form.Pn_File.SetText(text);
    form.Pn_File.SetBackground(model::kYellow);
  }

  void EndWait() {
    model::MainForm& form = app_.form;
    form.Pn_File.SetText("");
    form.Pn_File.SetBackground(model::kSystemColour);
    form.PB_File.SetVisible(true);
  }

  // The free-space box, at most once per file.
  void ShowNoSpaceOnce(MessageKind kind) {
    if (no_space_shown_) return;
    no_space_shown_ = true;
    Report(kind, app_.texts.Get(Message::Msg_NoSpace));
  }

  // Says why a file was not copied. The job's first such file has its box at once, the worker
  // waiting for the answer as ever; the later ones are gathered for one box at the job's end, so
  // that a job of a thousand unreadable items asks for two answers, not a thousand, and Stop and
  // the close stay within reach while it runs.
  void Report(MessageKind kind, std::string text) {
    if (!first_box_shown_) {
      first_box_shown_ = true;
      app_.form.ShowMessage(kind, text);
      return;
    }
    ++more_not_copied_;
    if (more_messages_.size() < kMoreMessagesShown) more_messages_.push_back(std::move(text));
  }

  // The box of the files gathered by Report, when there are any. At the job's end, once the
  // window shows it, unless the window is closing.
  void ShowMoreNotCopied() {
    if (more_not_copied_ == 0) return;
    app_.form.ShowMessage(MessageKind::kOwnedOk, settings::MoreNotCopiedMessage(
                                                     app_.texts, more_not_copied_, more_messages_));
    more_not_copied_ = 0;
    more_messages_.clear();
  }

  // The messages of gathered files that the box at the job's end shows in full.
  static constexpr std::size_t kMoreMessagesShown = 5;

  JobPresenter& p_;
  AppContext& app_;
  // The job's worker only (JobBegun, FileBegun, FileEnded ... come one after the other).
  int item_count_ = 1;
  bool no_space_shown_ = false;
  bool first_box_shown_ = false;            // this job's first file not copied had its box
  std::size_t more_not_copied_ = 0;         // files not copied after it
  std::vector<std::string> more_messages_;  // the first kMoreMessagesShown of their messages
  JobPresenter::Idle job_end_idle_;         // what BecomeIdle said at the end of a whole job
  // The statistics thread only.
  std::uint64_t figures_seen_ = 0;
  static constexpr std::int64_t kStallMs = 5000;
  int stall_item_ = 0;
  std::int64_t stall_position_ = -1;
  std::int64_t stall_since_ms_ = 0;
  bool stall_shown_ = false;
};

JobPresenter::JobPresenter(AppContext& app) : app_(app), events_(std::make_unique<Events>(*this)) {}

JobPresenter::~JobPresenter() {
  StopQuietly();
  while (!engine_.Wait(1000)) {
  }
  std::lock_guard lock(sound_mu_);
  if (sound_thread_.joinable()) sound_thread_.join();
}

JobPresenter::Idle JobPresenter::BecomeIdle() {
  std::lock_guard lock(mu_);
  state_ = State::kIdle;
  const Idle idle{.close_pending = close_pending_ && !quiet_, .quiet = quiet_};
  close_pending_ = false;
  return idle;
}

bool JobPresenter::Quiet() const {
  std::lock_guard lock(mu_);
  return quiet_;
}

void JobPresenter::NoteJobEnd(bool every_item_complete) {
  std::lock_guard lock(mu_);
  last_job_complete_ = every_item_complete;
}

void JobPresenter::NoteStartRequested() {
  std::lock_guard lock(mu_);
  start_requested_ = true;
}

bool JobPresenter::StartRequestFailed() const {
  std::lock_guard lock(mu_);
  return start_requested_ && !last_job_complete_;
}

void JobPresenter::StartStopClick() {
  State was;
  {
    // Decided and changed under one lock: the job may end (and make the presenter idle) at any
    // moment.
    std::lock_guard lock(mu_);
    was = state_;
    if (state_ == State::kRunning) state_ = State::kStopping;
  }
  switch (was) {
    case State::kIdle:
      Start();
      return;
    case State::kRunning:
      Stop();
      return;
    case State::kStopping:
      return;  // that Stop is still under way
  }
}

void JobPresenter::StartIfIdle() {
  {
    std::lock_guard lock(mu_);
    if (state_ != State::kIdle) return;
  }
  if (app_.form.BtStrt.Enabled()) StartStopClick();
}

void JobPresenter::Start() {
  model::MainForm& form = app_.form;
  if (form.Ed_Destination.Text().empty()) {
    // No folder is named: nothing to create, nothing to start.
    form.ShowMessage(MessageKind::kOwnedOk, app_.texts.Get(Message::Msg_NoDestination));
    return;
  }
  // Kept before its first byte is copied: a crash or a kill from then on does not lose it.
  if (form.CB_SaveSession.Ticked()) SaveSettings(app_);
  const SourceList::Value list = app_.sources.Get();
  engine::JobDescription job{
      .sources = list.count == 1 ? std::vector<std::string>{form.Ed_Source.Text()}
                                 : engine::SplitSourceItems(list.text, list.count),
      .destination_folder = form.Ed_Destination.Text(),
      .verify = form.CB_VerifyFiles.Ticked(),
      .device_wait_ms = app_.WaitForDeviceMs,
  };
  {
    // Running before the worker exists: its first events may come at once.
    std::lock_guard lock(mu_);
    state_ = State::kRunning;
    last_job_complete_ = false;
  }
  const engine::StartResult started =
      engine_.Start(std::move(job), engine::JobServices{.fs = app_.fs,
                                                        .clock = app_.clock,
                                                        .prompts = *events_,
                                                        .observer = *events_,
                                                        .record_folder = app_.record_folder});
  if (started == engine::StartResult::kStarted) return;
  {
    std::lock_guard lock(mu_);
    state_ = State::kIdle;
  }
  if (started == engine::StartResult::kBusy) {
    form.ShowMessage(MessageKind::kOwnedOk, std::string(kProcessIsRunText));
  }
}

void JobPresenter::Stop() {
  RestoreIdleButtons();
  engine_.RequestStop();
}

void JobPresenter::StopQuietly() {
  {
    std::lock_guard lock(mu_);
    quiet_ = true;
  }
  engine_.RequestStop();
}

void JobPresenter::RestoreIdleButtons() {
  model::MainForm& form = app_.form;
  form.BtExit.SetEnabled(true);
  form.BtSource.SetEnabled(true);
  form.BtDestination.SetEnabled(true);
  form.BtStrt.SetText(app_.texts.Get(LanguageText::BtStrt_Start));
}

bool JobPresenter::CloseRequested() {
  {
    std::lock_guard lock(mu_);
    if (state_ == State::kIdle) return true;
    close_pending_ = true;
  }
  engine_.RequestStop();
  return false;
}

bool JobPresenter::JobActive() const {
  std::lock_guard lock(mu_);
  return state_ != State::kIdle;
}

void JobPresenter::PlaySoundAside() {
  std::lock_guard lock(sound_mu_);
  if (sound_playing_) return;
  const std::optional<std::string> sound = NotificationSound(app_);
  if (!sound) return;
  if (sound_thread_.joinable()) sound_thread_.join();  // its sound has ended
  sound_playing_ = true;
  sound_thread_ = std::thread([&player = app_.sound, &playing = sound_playing_, path = *sound] {
    player.PlayToEnd(path);
    playing = false;
  });
}

void JobPresenter::WaitForSoundAside() {
  std::lock_guard lock(sound_mu_);
  if (sound_thread_.joinable()) sound_thread_.join();
}

bool JobPresenter::WaitForJobEnd(std::int64_t timeout_ms) const { return engine_.Wait(timeout_ms); }

}  // namespace tarnbeck::ui
