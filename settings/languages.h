// The languages: captions from a language file, messages from a built-in table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "settings/app_context.h"

namespace tarnbeck::settings {

// The folders searched for language files: the executable's own, then share/tarnbeck/lang/
// beside the executable's bin/ folder (where `cmake --install` puts them).
std::vector<std::string> LanguageFolders(const platform::FileSystem& fs);

// The language file of `name` ("<name>.lng", the name matched without regard to letter case),
// or empty when there is none.
std::string FindLanguageFile(const AppContext& app, std::string_view name);

// Puts a language in force: the captions and the four language texts from its file (its section
// of that name; a key missing there leaves its text as it was), the Start/Stop caption that fits
// the job, and the English message table for "English" (any letter case) or the Russian one for
// any other name. Without a file for the language nothing changes. Window's thread.
void ApplyLanguage(AppContext& app, std::string_view name);

// The language list's change handler: the picked entry becomes the language in force.
void LanguageChanged(AppContext& app);

// The message table of a language name: English for "English" in any letter case, Russian
// otherwise.
void UseMessagesOf(engine::Texts& texts, std::string_view name);

}  // namespace tarnbeck::settings
