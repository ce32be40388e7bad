/*
 * Builds the message-box text for the current file's outcome from the texts of the language in
 * force and the current source and destination paths, with one CR between lines.
 */
#include "engine/outcome_message.h"

#include "engine/source_list.h"

namespace tarnbeck::engine {

std::string OutcomeMessage(const JobContext& ctx) {
  const JobState& job = ctx.job;
  const Texts& t = ctx.texts;
  const std::string& source = job.CurrentSource;
  const std::string& dest = job.CurrentDest;
  const std::string cr(1, kCR);
  // Each case fixes its own layout; e.g. OutcomeSourceShorter gives the file text and the source,
  // a CR, then the is-less text and the destination.
  switch (job.FileOutcome) {
    case Outcome::OutcomeCopy:
      return {};
    case Outcome::OutcomeAlreadyComplete:
      return t.Get(Message::Msg_Files) + source + cr + t.Get(Message::Msg_And) + dest + cr +
             t.Get(Message::Msg_Coincide);
    case Outcome::OutcomeSourceShorter:
      return t.Get(Message::Msg_File) + source + cr + t.Get(Message::Msg_IsLess) + dest;
    case Outcome::OutcomeHeadMismatch:
      return t.Get(Message::Msg_Files) + source + cr + t.Get(Message::Msg_And) + dest + cr +
             t.Get(Message::Msg_NotCoincide);
    case Outcome::OutcomeSourceOpenError:
      return t.Get(Message::Msg_OpenSourceError) + cr + source;
    case Outcome::OutcomeDestOpenError:
      return t.Get(Message::Msg_OpenDestError) + cr + dest;
    case Outcome::OutcomeNoSpace:
      return t.Get(Message::Msg_NoSpace);
  }
  // Reached only when FileOutcome holds a value outside the enumerators; it then gives empty text,
  // as OutcomeCopy does.
  return {};
}

}  // namespace tarnbeck::engine
