// POSIX error numbers as the program's errors: the one place where errno becomes an ErrorKind.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarnbeck::platform::posix {

// The kind of failure that `error_number` (an errno value) stands for.
ErrorKind ErrorKindOf(int error_number);

// A failed Status for `error_number`, with a detail text naming the action, the path and the
// system's description of the error, e.g. "open '/a/b': No such file or directory".
Status ErrnoStatus(int error_number, std::string_view action, const std::string& path);

// The name to hand to the system for `path`. A path holding a NUL names no file: the system would
// read it up to the NUL, as another, shorter name. It is handed over as the empty name, which every
// call refuses as not found.
inline const char* SystemName(const std::string& path) {
  return path.find('\0') == std::string::npos ? path.c_str() : "";
}

}  // namespace tarnbeck::platform::posix
