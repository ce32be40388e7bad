// The plain way to move a block: through the caller's buffer, with the File interface alone.
#pragma once

#include <cstddef>
#include <span>

#include "platform/file.h"
#include "platform/file_system.h"

namespace tarnbeck::platform {

// One Read of the source into `buffer` and one Write of what was read to the destination (again
// from where a partial write ended, until it is taken or the write says why not). Nothing is ever
// written anywhere but at the destination's position.
BlockCounts CopyThroughBuffer(File& source, File& destination, std::span<std::byte> buffer);

}  // namespace tarnbeck::platform
