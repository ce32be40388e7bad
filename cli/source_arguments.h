// Turns the SOURCE arguments of the command line into a job's source list.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/file_system.h"

namespace tarnbeck::cli {

struct SourceListText {
  std::string text;
  int count = 1;
};

// One source gives the single-path form, several the folder form; every path is made absolute
// first. Several sources that do not lie in one folder, and a source whose name holds a CR (the
// list's separator), are errors (the message is returned, naming the source).
std::variant<SourceListText, std::string> MakeSourceList(const platform::FileSystem& fs,
                                                         const std::vector<std::string>& sources);

}  // namespace tarnbeck::cli
