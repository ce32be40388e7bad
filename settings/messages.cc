#include "settings/messages.h"

#include "engine/source_list.h"

namespace tarnbeck::settings {
namespace {

const std::string kCRText(1, engine::kCR);

}  // namespace

std::string OutcomeMessage(const Texts& t, engine::Outcome outcome, const std::string& source,
                           const std::string& dest) {
  using engine::Outcome;
  const std::string& cr = kCRText;
  switch (outcome) {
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
  return {};
}

std::string CreateFolderQuestion(const Texts& t, const std::string& folder) {
  return t.Get(Message::Msg_DestDir) + kCRText + folder + kCRText +
         t.Get(Message::Msg_DestNotExist);
}

std::string FolderNotCreatedMessage(const Texts& t, const std::string& folder) {
  return t.Get(Message::Msg_DirCreateError) + kCRText + folder;
}

}  // namespace tarnbeck::settings
