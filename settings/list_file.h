// The list file that another program hands over on the command line: one full path per line, all
// files of one folder.
//
// Lines may end in CR LF, LF or CR; the last one may have no line end. Leading lines that name no
// existing file are skipped. The first line that names an existing file and holds a separator
// gives the folder F (up to and including its last separator); every line from there on that
// starts with F and is longer than it gives one item, its text after F (which may hold a relative
// folder part). Lines that cannot be taken (empty lines, lines of another folder, lines not longer
// than F) are skipped, so the job never names a file that the list did not name. Later lines are
// not tested for existence: the copy reports a missing one.
#pragma once

#include <string>
#include <string_view>

#include "engine/source_list.h"
#include "platform/file_system.h"

namespace tarnbeck::settings {

// The folder form of the listed files: F, then a CR and a name per item; an empty text when none.
using ListFileSourceList = engine::SourceListText;

// The source list for the text of a list file. Reads nothing past the text; never throws.
ListFileSourceList SourceListFromListFile(std::string_view text, const platform::FileSystem& fs);

// True when `path` is to be read as a list file: it lies directly in the temporary-files folder
// (its folder part equals `temp_folder` exactly, letter case included) and its name ends in
// ".tmp" in any letter case.
bool IsTempListFile(std::string_view path, std::string_view temp_folder);

}  // namespace tarnbeck::settings
