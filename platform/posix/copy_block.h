// FileSystem::CopyBlock for POSIX systems.
#pragma once

#include <cstddef>
#include <span>

#include "platform/file.h"
#include "platform/file_system.h"

namespace tarnbeck::platform::posix {

// Moves one block of at most buffer.size() bytes from the source's position to the destination's
// position and advances the source by `read` and the destination by `written`. Nothing is ever
// written anywhere but at the destination's position.
//
// Two PosixFiles are copied in the kernel: copy_file_range, or sendfile for a destination where
// copy_file_range does not work, or the buffer where neither does (remembered per destination).
// A block whose in-kernel transfer fails otherwise (a full disk, an I/O error) is done again
// through the buffer, so that the counts say which side failed. Other Files go through the buffer.
BlockCounts CopyBlock(File& source, File& destination, std::span<std::byte> buffer);

}  // namespace tarnbeck::platform::posix
