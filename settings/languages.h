// The languages: captions and four texts from a language file, messages from a built-in table
// that the language file may replace text by text. Values only; putting a language on the window
// is ui/settings_apply.h's.
//
// A language file holds a section named after its language with the keys of kLanguageKeys, and
// may hold a section kMessagesSection whose keys are the messages' names (kMessageKeys): each
// replaces that message of the built-in table. A file without it leaves the built-in table as
// it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "settings/texts.h"

namespace tarnbeck::settings {

// The keys a language file may hold, in the order they are read: the captions of controls (keys
// named after them) and the four language texts.
inline constexpr std::string_view kLanguageKeys[] = {
    "F_Source",
    "F_Destination",
    "F_El_Time",
    "F_Es_Time",
    "F_CurrentSpeed",
    "F_AverSpeed",
    "F_IsCopied",
    "F_TotalSize",
    "F_SuccessSession",
    "F_AbortSession",
    "GB_Sound",
    "CB_SaveSession",
    "CB_DelSuccessSession",
    "CB_VerifyFiles",
    "CB_ExitOnEnd",
    "BtStrt_Start",
    "BtStrt_Stop",
    "BtExit",
    "F_WaitSource",
    "F_WaitDestination",
    "F_WaitAnswer",
};

inline constexpr std::string_view kMessagesSection = "Messages";

// The folders searched for language files: the executable's own, then share/tarnbeck/lang/
// beside the executable's bin/ folder (where `cmake --install` puts them).
std::vector<std::string> LanguageFolders(const platform::FileSystem& fs);

// The language file of `name` ("<name>.lng", the name matched without regard to letter case) in
// the first of `folders` that has one, or empty when there is none.
std::string FindLanguageFile(const platform::FileSystem& fs,
                             const std::vector<std::string>& folders, std::string_view name);

// The values of a language file's section `name`, key by key in the order of kLanguageKeys, for
// the keys it holds (each at most 2,047 characters); nullopt when the file cannot be read.
std::optional<std::vector<std::pair<std::string_view, std::string>>> ReadLanguageFile(
    const platform::FileSystem& fs, const std::string& path, std::string_view name);

// The messages a language file's message section gives (each at most 2,047 characters); none when
// the file has no such section or cannot be read.
MessageOverrides ReadLanguageMessages(const platform::FileSystem& fs, const std::string& path);

// The language text of a key of kLanguageKeys, when the key names one rather than a control.
std::optional<LanguageText> LanguageTextOfKey(std::string_view key);

// The message table of a language name: English for "English" in any letter case, Russian
// otherwise, with `overrides` (from the language's file) in place of its texts of those messages;
// and that language's built-in texts of the wait for a lost file, which a language file read after
// this may replace.
void UseMessagesOf(Texts& texts, std::string_view name, const MessageOverrides& overrides = {});

}  // namespace tarnbeck::settings
