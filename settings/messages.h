// The message texts that the front ends show for the engine's outcomes and questions, in the
// language in force. CR separates their lines.
#pragma once

#include <string>

#include "engine/job_events.h"
#include "settings/texts.h"

namespace tarnbeck::settings {

// Why a file was not copied, for its outcome: "Files " source CR "and " destination CR
// "completely coincide", and so on; empty for OutcomeCopy.
std::string OutcomeMessage(const Texts& texts, engine::Outcome outcome, const std::string& source,
                           const std::string& destination);

// "Destination directory" CR folder CR "not exist. Create it?"
std::string CreateFolderQuestion(const Texts& texts, const std::string& folder);

// "Cannot create directory" CR folder
std::string FolderNotCreatedMessage(const Texts& texts, const std::string& folder);

}  // namespace tarnbeck::settings
