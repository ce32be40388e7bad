#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/held_file.h"

namespace tarnbeck::testing {

// The Windows opens of the program are what another program's would be: a destination's handle
// shares nothing, a source's shares reading only.
HeldFile::HeldFile(const std::string& path, As as) {
  const platform::FileSystem& fs = platform::SystemFileSystem();
  auto file = as == As::kWriter ? fs.OpenDestination(path) : fs.OpenSource(path);
  EXPECT_TRUE(file.ok()) << path << ": " << file.status().detail();
  if (file.ok()) file_ = std::move(file).value();
}

HeldFile::~HeldFile() = default;

}  // namespace tarnbeck::testing
