// The settings and the languages on the window: the settings file's values into the boxes and
// back, a language's captions onto the controls.
#pragma once

#include <string_view>

#include "ui/app_context.h"

namespace tarnbeck::ui {

class JobPresenter;

// Sets the source list, the destination and sound boxes, the language and the four option boxes
// from the settings file, each key with the current value as its default; nothing when there is
// no file. A sound that names no existing file is dropped. Window's thread.
void LoadSettings(AppContext& app);

// Writes every value (the job only when CB_SaveSession is ticked and the list is longer than
// three characters). A file that cannot be written keeps what it held; nothing is reported.
// Window's thread, with no job running.
void SaveSettings(AppContext& app);

// Puts a language in force: the captions and the four language texts from its file (its section
// of that name; a key missing there leaves its text as it was), the Start/Stop caption that fits
// the job (`job_active`), and the English message table for "English" (any letter case) or the
// Russian one for any other name, with the texts of the file's message section in place of the
// table's. Without a file for the language nothing changes. Window's thread.
void ApplyLanguage(AppContext& app, std::string_view name, bool job_active);

// The language list's change handler: the picked entry becomes the language in force.
void LanguageChanged(AppContext& app, const JobPresenter& job);

}  // namespace tarnbeck::ui
