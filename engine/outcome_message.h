// The message box text that reports why the current file was not copied.
#pragma once

#include <string>

#include "engine/job_context.h"

namespace tarnbeck::engine {

// The text for the current FileOutcome in the language in force, with CR between its lines;
// empty for OutcomeCopy. Worker.
std::string OutcomeMessage(const JobContext& ctx);

}  // namespace tarnbeck::engine
