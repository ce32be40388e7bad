// The system's file system, with each block of a copy taking at least `block_pause_us` longer: a
// slow device, so that a copy is still running when a test acts on it. Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <thread>

#include "platform/file_system.h"

namespace tarnbeck::testing {

class PacedFileSystem final : public platform::FileSystemWrapper {
 public:
  PacedFileSystem() : FileSystemWrapper(platform::SystemFileSystem()) {}
  platform::BlockCounts CopyBlock(platform::File& source, platform::File& destination,
                                  std::span<std::byte> buffer) const override {
    const auto pause = std::chrono::microseconds(block_pause_us.load());
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    return FileSystemWrapper::CopyBlock(source, destination, buffer);
  }
  std::atomic<std::int64_t> block_pause_us{0};
};

}  // namespace tarnbeck::testing
