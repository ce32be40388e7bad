/*
 * Splits the process's UTF-16 command line, converted to UTF-8, into arguments, ignoring argc and
 * argv, and drops the first one, which is the program's own path.
 */
#include "platform/program_arguments.h"

#include <windows.h>

#include "platform/command_line.h"
#include "platform/win32/wide.h"

namespace tarnbeck::platform {

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> parameters = SplitCommandLine(win32::Utf8(GetCommandLineW()));
  if (!parameters.empty()) parameters.erase(parameters.begin());  // the program's own path
  return parameters;
}

}  // namespace tarnbeck::platform
