// The copy worker: the thread that copies one job's files, and the steps it is made of.
//
// A destination is only ever appended to, from the source's bytes at the same offsets, so at every
// moment it is a prefix of its source; a stop, a crash or a full disk leaves it ready to be
// continued by the next job. Nothing here truncates or rewrites a destination's bytes. The one
// file ever removed is a destination that this job created empty and then found no room for.
#pragma once

#include <stop_token>

#include "engine/job_context.h"

namespace tarnbeck::engine {

// The worker's body: measures the job, then opens, copies (or reports) and finishes each item.
// Started by StartStopClick with JobFinished clear and CopyRunning and JobActive set. Tests the
// stop token after every block and before every item; once a stop is requested it copies no
// further block, opens no further file, shows no message and runs no FinishFile of its own.
void RunCopyJob(std::stop_token stop, JobContext& ctx);

// Opens CurrentSource and CurrentDest and decides FileOutcome from their sizes (and, where the
// decision needs it, their contents); runs PrepareFileCounters once both are open. Worker.
void OpenFilePair(JobContext& ctx);

// Positions the source at the destination's end, sets the file's counters and bar, and checks the
// free space of the destination folder. Worker; both files open.
void PrepareFileCounters(JobContext& ctx, std::int64_t source_size, std::int64_t dest_size);

// Closes the pair, judges whether the file is complete, ends its statistics thread and brings the
// window up to date; at job end also restores the buttons and plays the sound. On the worker
// after each item and once more at the end, or on the window's thread after a Stop once the
// worker has ended; never on two threads at once.
void FinishFile(JobContext& ctx);

// Plays the file named in the sound box to its end, when such a file exists. Failures are
// silence. Any thread; returns when the sound has ended.
void PlayNotificationSound(JobContext& ctx);

// The same sound for the window's thread, which must not wait for it: played on the job's sound
// thread, and the call returns at once. While an earlier sound of this kind still plays, nothing
// more is played. Window's thread.
void PlayNotificationSoundAside(JobContext& ctx);

}  // namespace tarnbeck::engine
