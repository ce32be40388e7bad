// The copy worker: the run of one job, on the job's worker thread. Inside the engine only; the
// front ends use CopyEngine.
//
// Only ever appends to a destination, from the source's bytes at the same offsets (see
// copy_engine.h). Tests the stop token after every transfer and before every item; once a stop
// is requested it copies no further block, opens no further file and asks no message.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <utility>

#include "engine/copy_engine.h"
#include "engine/progress_board.h"
#include "engine/statistics.h"
#include "platform/file.h"

namespace tarnbeck::engine {

class CopyWorker {
 public:
  CopyWorker(JobDescription job, JobServices services, ProgressBoard& board);
  CopyWorker(const CopyWorker&) = delete;
  CopyWorker& operator=(const CopyWorker&) = delete;

  // The whole job: measures it, then opens, copies (or reports) and ends each item, then reports
  // the job's end. Worker thread.
  void Run(std::stop_token stop);

 private:
  // What one item has been through.
  struct Item {
    FileResult result;
    std::unique_ptr<platform::File> source;
    std::unique_ptr<platform::File> destination;
    std::string folder;
    bool created = false;  // its destination was created (empty) by this open
  };

  // Sizes of the sources and of the destinations already there. False when a stop came first.
  bool Measure(std::stop_token stop);
  void OpenFilePair(Item& item);
  void DecideExisting(Item& item, std::int64_t source_size, std::int64_t dest_size);
  void PrepareFileCounters(Item& item, std::int64_t source_size, std::int64_t dest_size);
  void CopyLoop(std::stop_token stop, Item& item);
  void EndFile(Item& item);
  bool SameBytesAt(Item& item, std::int64_t offset, std::int64_t length);
  bool FreeSpaceAllows(const std::string& folder, std::int64_t bytes);
  void RemoveEmptyCreatedDestination(Item& item);
  bool ClaimDestination(Item& item);

  const JobDescription job_;
  const JobServices services_;
  ProgressBoard& board_;
  StatisticsThread statistics_;
  std::unique_ptr<std::byte[]> buffer_;         // kTransferBytes
  std::unique_ptr<std::byte[]> verify_buffer_;  // kTailCheckBytes
  // Every destination this job has opened, so that no two items write one file.
  std::set<std::pair<std::uint64_t, std::uint64_t>> destinations_;  // device, number
  // The free space last asked of the destination's volume, less what was planned since; asked
  // again only when a file may not fit into it.
  std::string free_space_folder_;
  std::int64_t free_space_left_ = -1;  // -1: not known
};

}  // namespace tarnbeck::engine
