// Start-up: the window's first state, from the settings file and the command line.
#pragma once

#include <string>
#include <vector>

#include "ui/handlers.h"

namespace tarnbeck::ui {

// A list file larger than this is not read.
inline constexpr std::int64_t kMaxListFileBytes = 64 << 20;

// Runs once, at the end of the window's build, before its message loop. Reads the settings,
// puts the language in force (the saved one; without one, FirstStartLanguage), shows the saved job,
// then takes over a job from the command line
// (`parameters` are those after the program's own path):
//   SOURCE                  the source becomes that path, made absolute; the saved destination
//                           stays
//   SOURCE DEST [/START]    the saved job is dropped; SOURCE is a file or a list file of the
//                           temporary-files folder, DEST an existing folder; "/START" (any letter
//                           case) as the third of exactly three starts the job at once, and
//                           the program's exit status then answers for that job
// A SOURCE whose name holds a CR (the separator of a source list) is refused with a message and
// never taken. A command line of two or more parameters that yields neither a source nor a
// destination asks the window to close. Parameters are used byte for byte. Window's thread.
void StartUp(UiContext& ui, const std::vector<std::string>& parameters);

// The language when none is saved: Русский for a Russian locale ("ru"), English for any other,
// when the folders hold a language file for it; otherwise the built-in Русский.
std::string FirstStartLanguage(const AppContext& app);

// The source box's typing rule: a character typed into it makes the source list a single entry
// holding the box's text with that character. Installed on Ed_Source by the window's build.
void SourceTyped(AppContext& app, const std::string& text_after);

}  // namespace tarnbeck::ui
