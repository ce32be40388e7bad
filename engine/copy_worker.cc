#include "engine/copy_worker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/display_format.h"
#include "engine/outcome_message.h"
#include "engine/source_list.h"
#include "engine/statistics.h"

namespace tarnbeck::engine {
namespace {

using model::MessageKind;
using platform::File;

constexpr std::string_view kCaptionPrefix = "Tarnbeck - ";

// Reads `length` bytes at `offset` from both files and compares them. False when either read
// fails or comes back short.
bool SameBytesAt(File& a, File& b, std::int64_t offset, std::int64_t length, std::byte* buffer_a,
                 std::byte* buffer_b) {
  const auto size = static_cast<std::size_t>(length);
  auto read_a = a.ReadAt(offset, std::span(buffer_a, size));
  auto read_b = b.ReadAt(offset, std::span(buffer_b, size));
  return read_a.ok() && read_b.ok() && read_a.value() == length && read_b.value() == length &&
         std::memcmp(buffer_a, buffer_b, size) == 0;
}

// The head check: the first bytes that both files hold, up to kHeadSize, must agree. A
// destination shorter than the head (an empty one included) is compared over its own length.
bool HeadsAgree(JobState& job, std::int64_t source_size, std::int64_t dest_size) {
  const std::int64_t length = std::min({kHeadSize, source_size, dest_size});
  return SameBytesAt(*job.SourceHandle, *job.DestHandle, 0, length, job.CopyBuffer(),
                     job.VerifyBuffer());
}

// The tail check: the last block that a shorter destination holds must agree with the source at
// the same offsets, so that a torn end (after a crash) is never continued.
bool TailsAgree(JobState& job, std::int64_t dest_size) {
  const std::int64_t offset = std::max<std::int64_t>(0, dest_size - kBlockSize);
  return SameBytesAt(*job.SourceHandle, *job.DestHandle, offset, dest_size - offset,
                     job.CopyBuffer(), job.VerifyBuffer());
}

// Decides what to do with an existing destination of `dest_size` bytes.
Outcome DecideExisting(JobContext& ctx, std::int64_t source_size, std::int64_t dest_size) {
  JobState& job = ctx.job;
  if (source_size < dest_size) return Outcome::OutcomeSourceShorter;
  if (source_size == dest_size) {
    return HeadsAgree(job, source_size, dest_size) ? Outcome::OutcomeAlreadyComplete
                                                   : Outcome::OutcomeHeadMismatch;
  }
  if (!ctx.form.CB_VerifyFiles.Ticked()) return Outcome::OutcomeCopy;
  const bool agree =
      HeadsAgree(job, source_size, dest_size) && (dest_size == 0 || TailsAgree(job, dest_size));
  return agree ? Outcome::OutcomeCopy : Outcome::OutcomeHeadMismatch;
}

// The copy loop: one block transfer, one position, one addition per block.
void CopyLoop(std::stop_token stop, JobContext& ctx) {
  JobState& job = ctx.job;
  const std::span buffer(job.CopyBuffer(), static_cast<std::size_t>(kBlockSize));
  std::int64_t position = job.ResumeOffset;
  for (;;) {
    const platform::BlockCounts counts =
        ctx.fs.CopyBlock(*job.SourceHandle, *job.DestHandle, buffer);
    job.LastReadCount = counts.read;
    job.LastWriteCount = counts.written;
    position += counts.written;
    job.FilePosition.store(position, std::memory_order_relaxed);
    job.JobCopiedBytes.fetch_add(counts.written, std::memory_order_relaxed);
    if (counts.read_failed) {
      job.LoopEnd = CopyLoopEnd::kReadFailed;
      return;
    }
    if (counts.read == 0) {
      job.LoopEnd = CopyLoopEnd::kEndOfSource;
      return;
    }
    if (counts.written != counts.read) {
      job.LoopEnd = CopyLoopEnd::kShortWrite;
      return;
    }
    if (stop.stop_requested()) {
      job.LoopEnd = CopyLoopEnd::kStopped;
      return;
    }
  }
}

// Whether the current item is complete, judged from its own history only: a copy loop that ran
// to the end of its source (or to a short write), or a destination found already complete, and in
// both cases equal sizes. An item that failed, differs or was stopped is not complete.
bool JudgeComplete(JobContext& ctx) {
  const JobState& job = ctx.job;
  if (!job.ItemOpened) return false;
  const bool copied =
      job.LoopEnd == CopyLoopEnd::kEndOfSource || job.LoopEnd == CopyLoopEnd::kShortWrite;
  const bool found_complete =
      job.LoopEnd == CopyLoopEnd::kNotRun && job.FileOutcome == Outcome::OutcomeAlreadyComplete;
  return (copied || found_complete) &&
         ctx.fs.SizeByName(job.CurrentSource) == ctx.fs.SizeByName(job.CurrentDest);
}

// The free-space box, at most once per file.
void ShowNoSpaceOnce(JobContext& ctx, MessageKind kind) {
  if (ctx.job.NoSpaceShown) return;
  ctx.job.NoSpaceShown = true;
  ctx.form.ShowMessage(kind, ctx.texts.Get(Message::Msg_NoSpace));
}

void ReportItem(JobContext& ctx) {
  JobState& job = ctx.job;
  if (!job.ItemStarted || job.ItemReported || ctx.observer == nullptr) return;
  job.ItemReported = true;
  ctx.observer->FileFinished(FileReport{
      .source = job.CurrentSource,
      .destination = job.CurrentDest,
      .outcome = job.FileOutcome,
      .loop_end = job.LoopEnd,
      .complete = job.FileComplete.load(),
      .destination_size = ctx.fs.SizeByName(job.CurrentDest),
  });
}

// Forgets everything of the previous item, so that nothing of it is taken for the new one.
void BeginItem(JobState& job) {
  job.CurrentSource.clear();
  job.CurrentDest.clear();
  job.CurrentFolder.clear();
  job.FileOutcome = Outcome::OutcomeCopy;
  job.ResumeOffset = 0;
  job.ItemStarted = false;
  job.ItemOpened = false;
  job.DestCreated = false;
  job.LoopEnd = CopyLoopEnd::kNotRun;
  job.NoSpaceShown = false;
  job.ItemReported = false;
  job.FileComplete = false;
  job.FileTotalBytes = 0;
  job.FilePresentBytes = 0;
  job.FileRemainingBytes = 0;
  job.FilePosition = 0;
}

// Sizes of all items and of the destinations already present; opens nothing. False when a stop
// request came during the pass.
bool MeasureJob(std::stop_token stop, JobContext& ctx) {
  JobState& job = ctx.job;
  job.JobTotalBytes = 0;
  job.FilePresentBytes = 0;
  job.JobPresentBytes = 0;
  const JobState::SourceListValue list = job.SourceList();
  std::int64_t total = 0;
  std::int64_t present = 0;
  if (list.count == 1) {
    total = ctx.fs.SizeByName(ctx.form.Ed_Source.Text());
  } else {
    const std::string folder = ctx.form.Ed_Destination.Text();
    for (const std::string& item : SplitSourceItems(list.text, list.count)) {
      if (stop.stop_requested()) return false;
      if (!folder.empty()) present += ctx.fs.SizeByName(MakeDestinationPath(item, folder));
      total += ctx.fs.SizeByName(item);
    }
  }
  job.JobTotalBytes = total;
  job.JobPresentBytes = present;
  job.JobRemainingBytes = total - present;
  ctx.form.PB_Job.SetMaximum(total);
  job.JobCopiedBytes = 0;
  job.JobStartTime = ctx.clock.NowMs();
  job.JobBytesAtSample = 0;
  job.JobLastSampleTime = 0;
  return true;
}

// The items of the source list as the worker last read it; split again only when the list has
// been set since, so that naming every item of a large job stays linear.
class SourceItems {
 public:
  // Item n of the current list and its count.
  std::pair<std::string, int> Item(const JobState& job, int n) {
    if (!read_ || job.SourceListVersion() != list_.version) {
      list_ = job.SourceList();
      items_ = SplitSourceItems(list_.text, list_.count);
      read_ = true;
    }
    const bool held = n >= 1 && n <= static_cast<int>(items_.size());
    return {held ? items_[static_cast<std::size_t>(n - 1)] : std::string(), list_.count};
  }

 private:
  bool read_ = false;
  JobState::SourceListValue list_;
  std::vector<std::string> items_;
};

// Names the pair of item n and shows it.
void BeginFile(JobContext& ctx, SourceItems& items, int n) {
  JobState& job = ctx.job;
  model::MainForm& form = ctx.form;
  form.BtExit.SetEnabled(false);
  form.BtSource.SetEnabled(false);
  form.BtDestination.SetEnabled(false);
  form.BtStrt.SetText(ctx.texts.Get(LanguageText::BtStrt_Stop));

  job.ItemStarted = true;
  auto [item, count] = items.Item(job, n);
  job.CurrentSource = count > 1 ? std::move(item) : form.Ed_Source.Text();
  form.window.SetCaption(std::string(kCaptionPrefix) + job.CurrentSource);
  job.CurrentFolder = form.Ed_Destination.Text();
  // No folder named: no destination (the pair then reports an open error for it).
  if (!job.CurrentFolder.empty()) {
    job.CurrentDest = MakeDestinationPath(job.CurrentSource, job.CurrentFolder);
  }

  form.PB_File.SetVisible(true);
  form.PB_Job.SetVisible(true);
  form.Pn_File.SetText("");
  form.Pn_File.SetBackground(model::kSystemColour);
  form.V_FilePercent.SetText("");
}

// A destination that this open created, found with no room for its source, is removed while it
// is still held (and so still empty); one that holds copied bytes is kept, so it can be continued
// once there is room.
void RemoveEmptyCreatedDestination(JobContext& ctx) {
  JobState& job = ctx.job;
  if (!job.DestCreated) return;
  auto size = job.DestHandle->Size();
  if (!size.ok() || size.value() != 0) return;
  auto identity = job.DestHandle->Identity();
  if (!ctx.fs.RemoveFile(job.CurrentDest).ok()) return;  // a leftover empty file is harmless
  // The file is gone: its number may come back for another file of this job.
  if (identity.ok())
    job.DestinationsOfJob.erase({identity.value().device, identity.value().number});
}

// Notes the destination as one this job writes. Two items whose destinations are one file (two
// sources of one name from a list file's subfolders, or names that differ only in letter case on
// a destination that ignores it) would append one source to the other: the later one is refused.
bool ClaimDestination(JobState& job) {
  auto identity = job.DestHandle->Identity();
  return identity.ok() &&
         job.DestinationsOfJob.insert({identity.value().device, identity.value().number}).second;
}

}  // namespace

void RunCopyJob(std::stop_token stop, JobContext& ctx) {
  JobState& job = ctx.job;
  job.DestinationsOfJob.clear();
  BeginItem(job);
  if (!MeasureJob(stop, ctx)) return;

  const int turns = job.SourceCount();
  SourceItems items;
  for (int n = 1; n <= turns; ++n) {
    if (stop.stop_requested()) return;
    BeginItem(job);
    StartStatisticsThread(ctx);
    BeginFile(ctx, items, n);
    if (stop.stop_requested()) return;
    OpenFilePair(ctx);
    job.FileComplete = false;
    job.LastSampleTime = 0;

    if (job.FileOutcome == Outcome::OutcomeCopy) {
      CopyLoop(stop, ctx);
      if (stop.stop_requested()) return;
      StopStatisticsThread(ctx);
      FinishFile(ctx);
      continue;
    }
    if (stop.stop_requested()) return;
    FinishFile(ctx);
    if (job.FileOutcome == Outcome::OutcomeNoSpace) {
      ShowNoSpaceOnce(ctx, MessageKind::kOwnedOk);
    } else {
      ctx.form.ShowMessage(MessageKind::kOwnedOk, OutcomeMessage(ctx));
    }
  }
  if (stop.stop_requested()) return;
  job.JobFinished = true;
  FinishFile(ctx);
}

void OpenFilePair(JobContext& ctx) {
  JobState& job = ctx.job;
  job.ItemOpened = true;
  job.FileOutcome = Outcome::OutcomeSourceOpenError;
  auto source = ctx.fs.OpenSource(job.CurrentSource);
  if (!source.ok()) return;
  job.SourceHandle = std::move(source).value();
  job.FileOutcome = Outcome::OutcomeDestOpenError;
  if (job.CurrentDest.empty()) return;

  const bool existing = ctx.fs.FileExists(job.CurrentDest);
  auto dest = existing ? ctx.fs.OpenDestination(job.CurrentDest)
                       : ctx.fs.CreateDestination(job.CurrentDest);
  if (!dest.ok()) return;
  job.DestHandle = std::move(dest).value();
  job.DestCreated = !existing;
  // Sizes of the open files themselves: what is decided below is about these two files.
  auto source_size = job.SourceHandle->Size();
  auto dest_size = job.DestHandle->Size();
  if (!source_size.ok()) {
    job.FileOutcome = Outcome::OutcomeSourceOpenError;
    return;
  }
  if (!dest_size.ok() || !ClaimDestination(job)) return;

  if (existing) {
    job.FileOutcome = DecideExisting(ctx, source_size.value(), dest_size.value());
    if (dest_size.value() > 0 && !job.DestHandle->Seek(dest_size.value()).ok()) {
      job.FileOutcome = Outcome::OutcomeDestOpenError;
      return;
    }
  } else {
    job.FileOutcome = Outcome::OutcomeCopy;
  }
  PrepareFileCounters(ctx, source_size.value(), dest_size.value());
}

void PrepareFileCounters(JobContext& ctx, std::int64_t source_size, std::int64_t dest_size) {
  JobState& job = ctx.job;
  job.ResumeOffset = dest_size;
  if (!job.SourceHandle->Seek(job.ResumeOffset).ok()) {
    job.FileOutcome = Outcome::OutcomeSourceOpenError;
    return;
  }
  ctx.form.PB_File.SetMaximum(source_size);
  job.FileTotalBytes = source_size;
  job.FileRemainingBytes = source_size - dest_size;
  job.FilePresentBytes = dest_size;
  job.FilePosition = job.ResumeOffset;
  ctx.form.PB_File.SetPosition(job.ResumeOffset);
  job.JobCopiedBytes.fetch_add(dest_size);

  // Free space that cannot be determined does not stop the copy; a write that falls short does.
  const std::optional<std::int64_t> free_space = ctx.fs.FreeSpace(job.CurrentFolder);
  if (free_space && job.FileRemainingBytes > *free_space) {
    job.FileOutcome = Outcome::OutcomeNoSpace;
    RemoveEmptyCreatedDestination(ctx);
  }
}

void FinishFile(JobContext& ctx) {
  JobState& job = ctx.job;
  model::MainForm& form = ctx.form;
  // The statistics first, so that no pass writes after the labels below are cleared.
  StopStatisticsThread(ctx);
  job.SourceHandle.reset();
  job.DestHandle.reset();
  form.V_JobPercent.SetText("");
  form.window.SetCaption(std::string(model::kWindowCaption));

  if (JudgeComplete(ctx)) job.FileComplete = true;
  job.CopyRunning = false;

  const bool finished = job.JobFinished;
  if (finished) {
    form.BtExit.SetEnabled(true);
    form.BtSource.SetEnabled(true);
    form.BtDestination.SetEnabled(true);
    form.BtStrt.SetText(ctx.texts.Get(LanguageText::BtStrt_Start));
    job.JobActive = false;
  }
  const bool single = job.SourceCount() == 1;
  if (form.CB_DelSuccessSession.Ticked() && job.FileComplete && single) {
    job.SetSourceList("", 1);
    form.Ed_Source.SetText("");
    form.Ed_Destination.SetText("");
  }
  if (finished) PlayNotificationSound(ctx);

  form.PB_File.SetPosition(0);
  form.PB_File.SetVisible(false);
  form.PB_Job.SetVisible(false);
  form.V_FilePercent.SetText("");

  if (job.FileComplete && job.FileOutcome == Outcome::OutcomeCopy) {
    if (finished) {
      form.Pn_File.SetText(ctx.texts.Get(LanguageText::F_SuccessSession));
      form.Pn_File.SetBackground(model::kGreen);
    }
  } else {
    form.Pn_File.SetText(ctx.texts.Get(LanguageText::F_AbortSession));
    form.Pn_File.SetBackground(model::kRed);
    if (ctx.fs.FreeSpace(job.CurrentFolder) == std::optional<std::int64_t>(0)) {
      ShowNoSpaceOnce(ctx, MessageKind::kPlainOk);
    }
  }
  ReportItem(ctx);

  if (job.FileComplete && form.CB_ExitOnEnd.Ticked() && finished) form.window.RequestClose();

  const char separator = ctx.decimal_separator;
  if (single) {
    form.V_TotalSize.SetText(FormatByteCount(static_cast<double>(job.FileTotalBytes), separator));
    form.V_IsCopied.SetText(FormatByteCount(static_cast<double>(job.FilePosition), separator));
  } else {
    form.V_TotalSize.SetText(FormatByteCount(static_cast<double>(job.JobTotalBytes), separator));
    form.V_IsCopied.SetText(FormatByteCount(static_cast<double>(job.JobCopiedBytes), separator));
  }
  form.window.Repaint();
}

namespace {

// The sound box's file, when it exists.
std::optional<std::string> NotificationSound(const JobContext& ctx) {
  std::string sound = ctx.form.Ed_Sound.Text();
  if (!ctx.fs.FileExists(sound)) return std::nullopt;
  return sound;
}

}  // namespace

void PlayNotificationSound(JobContext& ctx) {
  if (const auto sound = NotificationSound(ctx)) ctx.sound.PlayToEnd(*sound);
}

void PlayNotificationSoundAside(JobContext& ctx) {
  JobState& job = ctx.job;
  if (job.SoundPlaying) return;
  const std::optional<std::string> sound = NotificationSound(ctx);
  if (!sound) return;
  if (job.SoundThread.joinable()) job.SoundThread.join();  // its sound has ended
  job.SoundPlaying = true;
  job.SoundThread = std::jthread([&player = ctx.sound, &playing = job.SoundPlaying, path = *sound] {
    player.PlayToEnd(path);
    playing = false;
  });
}

}  // namespace tarnbeck::engine
