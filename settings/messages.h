// The message texts that the front ends show for the engine's outcomes and questions, in the
// language in force. CR separates their lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/job_events.h"
#include "platform/sound_player.h"
#include "settings/texts.h"

namespace tarnbeck::settings {

// A file's name as a message shows it: each CR (which would break the message into lines) as
// the return arrow "↵" (U+21B5, which common fonts draw). For display only, never a path to use.
std::string ShownName(std::string_view name);

// Why a file was not copied, for its outcome: "Files " source CR "and " destination CR
// "completely coincide", and so on; empty for OutcomeCopy. The names as ShownName shows them.
// An open error is followed by a line with its cause (CauseText of `cause`) when one is given.
std::string OutcomeMessage(const Texts& texts, engine::Outcome outcome, const std::string& source,
                           const std::string& destination,
                           std::optional<platform::ErrorKind> cause = std::nullopt);

// The same for an ended file: its outcome, names and, for an open error, the system's cause.
std::string OutcomeMessage(const Texts& texts, const engine::FileResult& result);

// The cause of a failure as one line: "No such file or folder", "It is a folder", "Permission
// denied", "The file is locked by another program", "The name is too long", "The device or
// network share is no longer there", and so on; empty for a kind that has none.
std::string CauseText(const Texts& texts, platform::ErrorKind kind);

// The one box of the files of a job that were not copied after the first one, which had a box
// of its own: "More files not copied: " count, then the first `messages` (the boxes they would
// have had), a blank line before each, and "..." when there were more than those.
std::string MoreNotCopiedMessage(const Texts& texts, std::size_t count,
                                 const std::vector<std::string>& messages);

// Why a copy that failed part way is not complete, when the failure is worth a message of its
// own: the destination's disk is full (Msg_NoSpace), or another program shortened the destination
// (Msg_DestinationChanged, the destination's name on its own line). Empty for any other failure:
// the file's status tells it.
std::string FailedCopyMessage(const Texts& texts, const engine::FileResult& result);

// Why the sound `path` is not played: "The sound cannot be played" CR path CR the fault ("No such
// file or folder", "The file is not a sound that can be played", "There is no sound device").
std::string SoundMessage(const Texts& texts, const std::string& path, platform::SoundFault fault);

// "Destination directory" CR folder CR "not exist. Create it?"
std::string CreateFolderQuestion(const Texts& texts, const std::string& folder);

// "Cannot create directory" CR folder
std::string FolderNotCreatedMessage(const Texts& texts, const std::string& folder);

}  // namespace tarnbeck::settings
