// Job control: the Start/Stop button.
#pragma once

#include <cstdint>

#include "engine/job_context.h"

namespace tarnbeck::engine {

// The click handler of BtStrt; also used by start-up. Window's thread.
//
// Start: offers to create a missing destination folder (Yes/No), then starts the copy worker. A
// worker of the previous job that is still finishing (its last FinishFile, the sound) is waited
// for first, so two workers never run at once.
//
// Stop: asks the worker to stop and waits for it while serving the window's pending events (a
// worker may be waiting for a message box), then runs FinishFile on this thread and starts the
// sound (without waiting for it). The destination keeps every block written before the stop; the
// next Start continues it.
//
// Both waits serve events, so this may be entered again from inside them: such a click does
// nothing. A close that arrives inside a wait is the caller's to hold until the wait has ended
// (EndRunningJob inside it is safe, but the close would save before the Stop had finished).
void StartStopClick(JobContext& ctx);

// Waits up to `timeout_ms` for the copy worker to end; true when no worker runs. Does not serve
// the window's events: for front ends without a window.
bool WaitForCopyWorker(JobContext& ctx, std::int64_t timeout_ms);

// Waits, serving the window's pending events, until the copy worker has ended, and joins it;
// JobState::WaitingForWorker counts it while it waits. Window's thread.
void JoinCopyWorker(JobContext& ctx);

// Ends a running job the way a close must, without finishing its file: the worker is asked to
// stop and waited for (serving the window's events), the statistics thread ends, the job's files
// are closed. The destination keeps what was written. Nothing when no job runs. Window's thread.
void EndRunningJob(JobContext& ctx);

}  // namespace tarnbeck::engine
