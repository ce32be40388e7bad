/*
 * Allocates the two block buffers once, guards the source list with one mutex, and on destruction
 * stops and joins the worker, then the statistics thread.
 */
#include "engine/job_state.h"

#include <utility>

namespace tarnbeck::engine {

JobState::JobState()
    : copy_buffer_(std::make_unique<std::byte[]>(kBlockSize)),
      verify_buffer_(std::make_unique<std::byte[]>(kBlockSize)) {}

JobState::~JobState() {
  // The worker first: it may start a statistics thread until it has ended.
  if (CopyWorker.joinable()) {
    CopyWorker.request_stop();
    CopyWorker.join();
  }
  if (StatisticsThread.joinable()) {
    StatisticsThread.request_stop();
    StatisticsThread.join();
  }
}

JobState::SourceListValue JobState::SourceList() const {
  std::lock_guard lock(source_list_mu_);
  // A copy taken under the lock, so the text and count come from the same set.
  return source_list_;
}

int JobState::SourceCount() const {
  std::lock_guard lock(source_list_mu_);
  return source_list_.count;
}

std::uint64_t JobState::SourceListVersion() const {
  std::lock_guard lock(source_list_mu_);
  return source_list_.version;
}

void JobState::SetSourceList(std::string text, int count) {
  std::lock_guard lock(source_list_mu_);
  source_list_.text = std::move(text);
  // Counts below 1 are stored as 1; e.g. 0 or -3 become 1.
  source_list_.count = count < 1 ? 1 : count;
  // Incremented even when the new text equals the old one.
  ++source_list_.version;
}

}  // namespace tarnbeck::engine
