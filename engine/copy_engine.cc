#include "engine/copy_engine.h"

#include <mutex>
#include <thread>
#include <utility>

#include "engine/completion.h"
#include "engine/copy_worker.h"
#include "engine/progress_board.h"
#include "engine/stop_wake.h"

namespace tarnbeck::engine {

class CopyEngine::Impl {
 public:
  ~Impl() {
    RequestStop();
    std::jthread worker;
    {
      std::lock_guard lock(mu_);
      worker = std::move(worker_);
    }
    if (worker.joinable()) worker.join();
  }

  StartResult Start(JobDescription job, JobServices services) {
    if (Running()) return StartResult::kBusy;
    if (!EnsureDestinationFolder(job.destination_folder, services)) return StartResult::kRefused;

    std::lock_guard lock(mu_);
    ended_.Reset();
    board_.running = true;
    const std::uint64_t generation = ++generation_;
    // The previous job has reported its end, but its thread may still be returning: the new
    // worker waits for it, so the caller never does.
    worker_ = std::jthread([this, generation, previous = std::move(worker_), job = std::move(job),
                            services](std::stop_token stop) mutable {
      if (previous.joinable()) previous.join();
      CopyWorker worker(std::move(job), services, board_, wake_);
      worker.Run(stop);
      std::lock_guard end_lock(mu_);
      if (generation == generation_) ended_.Set();
    });
    return StartResult::kStarted;
  }

  void RequestStop() {
    {
      std::lock_guard lock(mu_);
      if (worker_.joinable()) worker_.request_stop();
    }
    wake_.Wake();  // a worker that waits for a lost file sees the stop now
  }

  bool Running() const { return board_.running; }
  bool Wait(std::int64_t timeout_ms) const { return ended_.WaitFor(timeout_ms); }
  ProgressSnapshot Progress() const { return board_.Snapshot(); }

 private:
  static bool EnsureDestinationFolder(const std::string& folder, const JobServices& services) {
    // An empty text is no folder either: the question is asked, and creating it fails.
    if (services.fs.DirectoryExists(folder)) return true;
    if (!services.prompts.CreateMissingFolder(folder)) return false;
    const platform::Status created = services.fs.CreateDirectory(folder);
    if (created.ok()) return true;
    services.prompts.FolderNotCreated(folder, created);
    return false;
  }

  ProgressBoard board_;
  StopWake wake_;
  Completion ended_;  // set while no job's thread runs
  mutable std::mutex mu_;
  std::uint64_t generation_ = 0;  // guarded by mu_; counts the jobs started
  std::jthread worker_;           // guarded by mu_
};

CopyEngine::CopyEngine() : impl_(std::make_unique<Impl>()) {}
CopyEngine::~CopyEngine() = default;

StartResult CopyEngine::Start(JobDescription job, JobServices services) {
  return impl_->Start(std::move(job), services);
}
void CopyEngine::RequestStop() { impl_->RequestStop(); }
bool CopyEngine::Running() const { return impl_->Running(); }
bool CopyEngine::Wait(std::int64_t timeout_ms) const { return impl_->Wait(timeout_ms); }
ProgressSnapshot CopyEngine::Progress() const { return impl_->Progress(); }

}  // namespace tarnbeck::engine
