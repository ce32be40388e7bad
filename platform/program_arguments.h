// The parameters the program was started with.
#pragma once

#include <string>
#include <vector>

namespace tarnbeck::platform {

// The parameters after the program's own name, as UTF-8 texts (on POSIX: the bytes of argv as
// they are). On Windows they are split from GetCommandLineW by the rules of command_line.h, and
// argv is not used: its texts are in the ANSI code page, which cannot hold every file name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace tarnbeck::platform
