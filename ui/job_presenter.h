// The job as the window shows it: the Start/Stop button, and what the engine's events and progress
// make each control show (buttons, captions, the status strip and its colours, both bars and
// their percentages, the six value labels, the message boxes and their texts, the title, the
// notification sound).
//
// Message boxes. The first file of a job that is not copied has its box at once, and the job
// waits for the answer; the job's later such files are gathered into one box shown when the job
// has ended (not when the window is closing), so that no job asks more than two answers however
// many of its items fail.
//
// Threads. The click, the close and the play button come on the window's thread and never wait
// for the job: Stop asks the engine to stop and returns; the file's finishing steps come when the
// worker reports that the job has ended. Engine events come on the job's threads and only set the
// window model, which is thread-safe and which the binding shows on the window's thread; the one
// call that waits is a message box the worker asks for, which waits for the user's answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/copy_engine.h"
#include "ui/app_context.h"

namespace tarnbeck::ui {

class JobPresenter {
 public:
  // `app` must outlive the presenter.
  explicit JobPresenter(AppContext& app);
  // Stops a running job quietly and waits for it. A job that may wait for a message box must have
  // been stopped (StopQuietly) and waited for while the window's events were served.
  ~JobPresenter();
  JobPresenter(const JobPresenter&) = delete;
  JobPresenter& operator=(const JobPresenter&) = delete;

  // BtStrt's click, also made by start-up. Window's thread.
  // - No job: a job of the source box's items (the box's text for one item, the source list's
  //   items otherwise) into the destination box's folder, verified as CB_VerifyFiles says; a
  //   missing folder is offered for creation, an empty destination box is not (a box says to
  //   choose a folder, and nothing starts). With CB_SaveSession ticked the job is written to the
  //   settings file before it starts, so that a crash or a kill does not lose it. The job begins
  //   with empty figures (times, speeds, amounts, percentages).
  // - A job runs: Stop. The three buttons and the Start caption come back at once, the job is asked
  //   to stop, and when it has ended its file is finished (bars hidden, the abort text in red
  //   unless the file ended complete) and the sound plays. The destination keeps what was written.
  // - A Stop is still ending (the worker has not yet seen it): the click does nothing; no second
  //   job starts before the first has ended.
  void StartStopClick();

  // Enter in the source or destination box: starts a job as StartStopClick does when none runs
  // and Start is enabled; never stops one. Window's thread.
  void StartIfIdle();

  // The window is asked to close. True when it may close now: no job runs. Otherwise the job is
  // asked to stop, false is returned, and the window is asked to close again once the job has
  // ended (a job waiting for the user's answer to a message box ends after the answer). Window's
  // thread.
  bool CloseRequested();

  // Asks a running job to stop and shows nothing more of it: no box, no sound, no close request.
  // For the end of the program. Any thread.
  void StopQuietly();

  // True from a Start until the job has ended: BtStrt acts as Stop (or is ending a stop).
  bool JobActive() const;

  // Plays the sound box's file, when it exists, without waiting for its end; while a sound
  // started this way still plays, nothing more is played. Any thread.
  void PlaySoundAside();

  // True while a sound started by PlaySoundAside plays. Any thread.
  bool SoundAsidePlaying() const { return sound_playing_; }

  // Waits until a sound started by PlaySoundAside has ended. Not from the window's thread while
  // the sound may play long.
  void WaitForSoundAside();

  // The command line asked for its job to be started at once ("/START"): from now on the
  // program's exit status answers for the last job (StartRequestFailed). Called by start-up
  // whether or not a job could be started. Window's thread.
  void NoteStartRequested();

  // True when a job was asked to start at once (NoteStartRequested) and the last job did not end
  // with every item complete: it was never started (a missing source, a refused name), it was
  // stopped, or one of its items was not copied whole. False without such a request. Any thread;
  // settled once WaitForJobEnd has returned true.
  bool StartRequestFailed() const;

  // Waits up to `timeout_ms` until no job runs and its end has been shown. For front ends and
  // tests; never from the window's thread while a job may wait for a message box.
  bool WaitForJobEnd(std::int64_t timeout_ms) const;

  const engine::CopyEngine& engine() const { return engine_; }

 private:
  class Events;
  enum class State { kIdle, kRunning, kStopping };

  struct Idle {
    bool close_pending = false;  // a close came while the job ran
    bool quiet = false;          // the presenter is being destroyed: show nothing more
  };

  void Start();
  void Stop();
  void RestoreIdleButtons();
  // The job has ended: a click starts the next one from now on.
  Idle BecomeIdle();
  bool Quiet() const;
  void NoteJobEnd(bool every_item_complete);

  AppContext& app_;
  mutable std::mutex mu_;
  State state_ = State::kIdle;      // guarded by mu_
  bool close_pending_ = false;      // guarded by mu_
  bool quiet_ = false;              // guarded by mu_
  bool start_requested_ = false;    // guarded by mu_
  bool last_job_complete_ = false;  // guarded by mu_: every item of the last job ended complete

  std::mutex sound_mu_;
  std::atomic<bool> sound_playing_{false};
  std::thread sound_thread_;  // guarded by sound_mu_

  std::unique_ptr<Events> events_;
  engine::CopyEngine engine_;  // last: destroyed (stopped and joined) first
};

}  // namespace tarnbeck::ui
