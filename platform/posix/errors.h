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

}  // namespace tarnbeck::platform::posix
