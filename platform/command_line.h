// The rules by which a Windows command line (one text) is split into parameters. Pure text work,
// the same on every system, so that it is tested everywhere; POSIX programs get argv already split.
//
// Parameters are separated by blanks (any character from 1 to 32). A stretch in double quotes may
// hold blanks. A parameter that begins and ends with a double quote loses those two quotes. An
// empty pair of double quotes between parameters counts as a blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnbeck::platform {

// True for the characters that separate parameters: 1 to 32. (A NUL ends the text.)
bool IsCommandLineBlank(char c);

// Every parameter of `command_line`, parameter 0 (the program's own path) first.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

}  // namespace tarnbeck::platform
