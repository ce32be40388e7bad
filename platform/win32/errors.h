// Win32 error codes as the program's errors: the one place where GetLastError() becomes an
// ErrorKind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarnbeck::platform::win32 {

// The kind of failure that `error_code` (a GetLastError() value) stands for.
ErrorKind ErrorKindOf(std::uint32_t error_code);

// A failed Status for `error_code`, with a detail text naming the action, the path and the
// system's description of the error, e.g. "open 'C:\a': The system cannot find the file ...".
Status Win32Status(std::uint32_t error_code, std::string_view action, const std::string& path);

// Win32Status of the calling thread's last error. Call it right after the failed call.
Status LastErrorStatus(std::string_view action, const std::string& path);

}  // namespace tarnbeck::platform::win32
