// Paths as the user means them: absolute, each component written as it is stored on disk.
//
// Pure text work over FileSystem::FullPathName and FileSystem::StoredName, the same on every
// system; only the separator and the root differ. On POSIX the separator is '/', the root
// component is the empty text before the first '/', and joining puts the '/' back, so "/" stays
// "/" and "/a/b/" becomes "/a/b".
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tarnbeck::platform {

// The folder part of a path: the text before its last separator, keeping the separator when the
// folder is a root ("/", or a drive's "c:\"); empty for a bare name.
std::string FolderOf(const std::string& path);

// Returns the first component of `rest` and removes it, with the separator after it, from `rest`.
// On Windows a UNC path's first component is "\\server\share".
std::string TakePathComponent(std::string& rest);

// The name of `path`'s last component as stored on disk when it exists; otherwise that component
// as written in `path`.
std::string LongNameOf(const FileSystem& fs, const std::string& path);

// `path` made absolute, with every component written as stored on disk; components that do not
// exist stay as written. The result has no trailing separator, except for the root itself. An
// empty path stays empty.
std::string ExpandLongPath(const FileSystem& fs, const std::string& path);

}  // namespace tarnbeck::platform
