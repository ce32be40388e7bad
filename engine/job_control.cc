#include "engine/job_control.h"

#include <string>

#include "engine/copy_worker.h"
#include "engine/source_list.h"
#include "engine/statistics.h"

namespace tarnbeck::engine {
namespace {

using model::MessageKind;

// How long the window's thread waits for the worker before it serves its events again.
constexpr std::int64_t kServeIntervalMs = 10;

// Makes sure the destination folder exists, asking before it creates one. False when the start
// is refused.
bool EnsureDestinationFolder(JobContext& ctx) {
  const std::string folder = ctx.form.Ed_Destination.Text();
  if (ctx.fs.DirectoryExists(folder)) return true;
  const std::string cr(1, kCR);
  const bool create =
      ctx.form.ShowMessage(MessageKind::kYesNo, ctx.texts.Get(Message::Msg_DestDir) + cr + folder +
                                                    cr + ctx.texts.Get(Message::Msg_DestNotExist));
  if (!create) return false;
  if (ctx.fs.CreateDirectory(folder).ok()) return true;
  ctx.form.ShowMessage(MessageKind::kPlainOk,
                       ctx.texts.Get(Message::Msg_DirCreateError) + cr + folder);
  return false;
}

void StartSequence(JobContext& ctx) {
  JobState& job = ctx.job;
  const bool refused = !EnsureDestinationFolder(ctx);
  job.JobFinished = false;
  if (job.CopyRunning) {
    ctx.form.ShowMessage(MessageKind::kOwnedOk, std::string(kProcessIsRunText));
    return;
  }
  if (refused) return;
  // The previous job's worker may still be in its last steps (the sound, say).
  JoinCopyWorker(ctx);
  // Both flags are set before the worker can reach the end of its job, where it clears them.
  job.CopyRunning = true;
  job.JobActive = true;
  job.WorkerEnded.Reset();
  job.WorkerEverStarted = true;
  job.CopyWorker = std::jthread([&ctx](std::stop_token stop) {
    RunCopyJob(stop, ctx);
    ctx.job.WorkerEnded.Set();
  });
}

void RestoreIdleButtons(JobContext& ctx) {
  model::MainForm& form = ctx.form;
  form.BtExit.SetEnabled(true);
  form.BtSource.SetEnabled(true);
  form.BtDestination.SetEnabled(true);
  form.BtStrt.SetText(ctx.texts.Get(LanguageText::BtStrt_Start));
}

void StopSequence(JobContext& ctx) {
  JobState& job = ctx.job;
  RestoreIdleButtons(ctx);
  if (!job.WorkerEverStarted) {
    ctx.form.ShowMessage(MessageKind::kOwnedOk, std::string(kProcessNotRunText));
    return;
  }
  job.CopyRunning = false;
  job.CopyWorker.request_stop();
  JoinCopyWorker(ctx);
  // The worker may have begun a file between the first restore and its stop.
  RestoreIdleButtons(ctx);
  job.JobActive = false;
  // A worker that had already set JobFinished went on to finish its job in full (sound included);
  // only a job that was cut short is finished here.
  if (!job.JobFinished) {
    FinishFile(ctx);
    PlayNotificationSoundAside(ctx);
  }
  StopStatisticsThread(ctx);
}

}  // namespace

void StartStopClick(JobContext& ctx) {
  // A click that arrives while a Start or a Stop waits for the worker (a double click, say)
  // changes nothing: that Start or Stop is still under way.
  if (ctx.job.WaitingForWorker > 0) return;
  if (ctx.job.JobActive) {
    StopSequence(ctx);
  } else {
    StartSequence(ctx);
  }
}

bool WaitForCopyWorker(JobContext& ctx, std::int64_t timeout_ms) {
  return ctx.job.WorkerEnded.WaitFor(timeout_ms);
}

void JoinCopyWorker(JobContext& ctx) {
  JobState& job = ctx.job;
  if (!job.CopyWorker.joinable()) return;
  ++job.WaitingForWorker;
  while (!job.WorkerEnded.WaitFor(kServeIntervalMs)) ctx.form.dialogs().ServePendingEvents();
  --job.WaitingForWorker;
  // An event served above (a close) may have joined it already.
  if (job.CopyWorker.joinable()) job.CopyWorker.join();
}

void EndRunningJob(JobContext& ctx) {
  JobState& job = ctx.job;
  if (job.CopyWorker.joinable()) {
    job.CopyWorker.request_stop();
    JoinCopyWorker(ctx);
  }
  StopStatisticsThread(ctx);
  job.SourceHandle.reset();
  job.DestHandle.reset();
}

}  // namespace tarnbeck::engine
