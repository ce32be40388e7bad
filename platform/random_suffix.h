// Names for temporary files beside the file they will replace.
#pragma once

#include <string>

namespace tarnbeck::platform {

// Six random letters and digits. Another process or thread may draw the same: the caller creates
// the file only if the name is free, and draws again when it is not. Thread-safe.
std::string RandomSuffix();

}  // namespace tarnbeck::platform
