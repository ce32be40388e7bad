// What every engine operation is given: the window model, the job state, the texts in force and
// the platform's services. Everything referred to must outlive the JobState's threads (declare
// the JobState after the others, so that it is destroyed first).
#pragma once

#include <cstdint>
#include <string>

#include "engine/job_state.h"
#include "engine/texts.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "ui/model/main_form.h"

namespace tarnbeck::engine {

// How one item of a job ended, for front ends that report per file (the terminal front end).
struct FileReport {
  std::string source;
  std::string destination;
  Outcome outcome = Outcome::OutcomeCopy;
  CopyLoopEnd loop_end = CopyLoopEnd::kNotRun;
  bool complete = false;
  std::int64_t destination_size = 0;
};

class JobObserver {
 public:
  virtual ~JobObserver() = default;
  // Once per item that was started, when it has been finished (on the worker, or on the window's
  // thread after a Stop). Must not block for long.
  virtual void FileFinished(const FileReport& report) = 0;
};

struct JobContext {
  model::MainForm& form;
  JobState& job;
  Texts& texts;
  const platform::FileSystem& fs;
  const platform::Clock& clock;
  platform::SoundPlayer& sound;
  char decimal_separator = '.';
  JobObserver* observer = nullptr;
};

}  // namespace tarnbeck::engine
