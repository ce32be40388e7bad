// A fresh folder of real files for one test, removed with everything in it at the end.
#pragma once

#include <string>

namespace tarnbeck::testing {

class TempDir {
 public:
  // Creates a new folder under $TMPDIR (or /tmp; %TMP% on Windows).
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + the system's separator + name.
  std::string Path(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace tarnbeck::testing
