// A file held open by "another program": a handle of the test's own, held the way a program that
// writes or reads the file holds it, so that the copy engine meets that program's lock.
// Linux: a flock(2) lock of a descriptor of its own (exclusive for a writer, shared for a reader).
// Windows: a handle of its own (a writer's shares nothing; a reader's shares reading only), which
// the system's sharing rules set against the engine's opens.
#pragma once

#include <memory>
#include <string>

namespace tarnbeck::platform {
class File;
}

namespace tarnbeck::testing {

class HeldFile {
 public:
  enum class As { kWriter, kReader };
  // Opens and holds `path` (a UTF-8 path) until destroyed; a failure to hold it fails the test.
  HeldFile(const std::string& path, As as);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  int fd_ = -1;                           // Linux
  std::unique_ptr<platform::File> file_;  // Windows
};

}  // namespace tarnbeck::testing
