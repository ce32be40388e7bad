/*
 * Builds the message box texts from the language's Texts: each message joins looked-up phrases,
 * file names and CR line breaks. Names go through ShownName so that a CR inside a name cannot
 * split the message. CauseText turns a system error kind into a cause line, which OutcomeMessage
 * appends to open errors. The FileResult overloads reduce an ended file to its outcome, names and
 * error before formatting.
 */
#include "settings/messages.h"

#include "engine/source_list.h"

namespace tarnbeck::settings {
namespace {

// Kept as a string so that kCRText + kCRText + message builds text; with two chars the first +
// would add numbers.
const std::string kCRText(1, engine::kCR);
constexpr std::string_view kShownCR = "\u21B5";

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    // Only CR is replaced; LF and other control characters pass through unchanged.
    if (c == engine::kCR) {
      shown += kShownCR;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string CauseText(const Texts& t, platform::ErrorKind kind) {
  using platform::ErrorKind;
  switch (kind) {
    case ErrorKind::kNotFound:
      return t.Get(Message::Msg_CauseNotFound);
    case ErrorKind::kIsFolder:
      return t.Get(Message::Msg_CauseIsFolder);
    case ErrorKind::kSharingViolation:
      return t.Get(Message::Msg_CauseLocked);
    case ErrorKind::kAccessDenied:
      return t.Get(Message::Msg_CauseAccessDenied);
    case ErrorKind::kNameTooLong:
      return t.Get(Message::Msg_CauseNameTooLong);
    case ErrorKind::kDeviceGone:
      return t.Get(Message::Msg_CauseDeviceGone);
    case ErrorKind::kAlreadyExists:
      return t.Get(Message::Msg_CauseExists);
    case ErrorKind::kDiskFull:
      return t.Get(Message::Msg_CauseDiskFull);
    case ErrorKind::kUnsupported:
      return t.Get(Message::Msg_CauseUnsupported);
    case ErrorKind::kIoError:
      return t.Get(Message::Msg_CauseIoError);
    case ErrorKind::kTooLarge:
      // kTooLarge has no cause text, so the message gets no cause line.
      return {};
  }
  // Reached only for a value outside the listed kinds.
  return {};
}

std::string OutcomeMessage(const Texts& t, const engine::FileResult& result) {
  std::optional<platform::ErrorKind> cause;
  if (result.error) cause = result.error->kind;
  return OutcomeMessage(t, result.outcome, result.source, result.destination, cause);
}

std::string OutcomeMessage(const Texts& t, engine::Outcome outcome, const std::string& source_name,
                           const std::string& dest_name,
                           std::optional<platform::ErrorKind> cause_kind) {
  using engine::Outcome;
  const std::string& cr = kCRText;
  const std::string source = ShownName(source_name);
  const std::string dest = ShownName(dest_name);
  std::string cause = cause_kind ? CauseText(t, *cause_kind) : std::string();
  // The CR goes before the cause only when there is one, so an empty cause adds no trailing line:
  // the message ends with the source name, not a blank last line.
  if (!cause.empty()) cause.insert(0, cr);
  switch (outcome) {
    case Outcome::OutcomeCopy:
      // A copied file needs no message.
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
      return t.Get(Message::Msg_OpenSourceError) + cr + source + cause;
    case Outcome::OutcomeDestOpenError:
      return t.Get(Message::Msg_OpenDestError) + cr + dest + cause;
    case Outcome::OutcomeNoSpace:
      return t.Get(Message::Msg_NoSpace);
    case Outcome::OutcomeSourceNameHasCR:
      return t.Get(Message::Msg_NameHoldsCR) + cr + source;
  }
  return {};
}

std::string MoreNotCopiedMessage(const Texts& t, std::size_t count,
                                 const std::vector<std::string>& messages) {
  std::string text = t.Get(Message::Msg_MoreNotCopied) + std::to_string(count);
  for (const std::string& message : messages) text += kCRText + kCRText + message;
  // The ellipsis marks messages left out: a count of 5 with 3 messages ends in "...", a count of 3
  // with 3 does not.
  if (count > messages.size()) text += kCRText + kCRText + "...";
  return text;
}

std::string FailedCopyMessage(const Texts& t, const engine::FileResult& result) {
  // A destination shortened by another program is reported whatever error the result holds.
  if (result.loop_end == engine::CopyLoopEnd::kDestinationChanged) {
    return t.Get(Message::Msg_DestinationChanged) + kCRText + ShownName(result.destination);
  }
  // The disk-full text only when the loop ended on the destination and the recorded error is a
  // full disk on the destination side.
  const bool disk_full = result.loop_end == engine::CopyLoopEnd::kDestinationFailed &&
                         result.error && result.error->side == engine::Side::kDestination &&
                         result.error->kind == platform::ErrorKind::kDiskFull;
  return disk_full ? t.Get(Message::Msg_NoSpace) : std::string();
}

std::string SoundMessage(const Texts& t, const std::string& path, platform::SoundFault fault) {
  std::string why;
  switch (fault) {
    case platform::SoundFault::kNone:
      // kNone yields an empty text rather than a message with an empty cause line.
      return {};
    case platform::SoundFault::kNoFile:
      why = t.Get(Message::Msg_CauseNotFound);
      break;
    case platform::SoundFault::kNotASound:
      why = t.Get(Message::Msg_SoundNotASound);
      break;
    case platform::SoundFault::kNoDevice:
      why = t.Get(Message::Msg_SoundNoDevice);
      break;
  }
  return t.Get(Message::Msg_SoundNotPlayed) + kCRText + ShownName(path) + kCRText + why;
}

std::string CreateFolderQuestion(const Texts& t, const std::string& folder) {
  // The folder is shown as given, between the two phrases on lines of its own.
  return t.Get(Message::Msg_DestDir) + kCRText + folder + kCRText +
         t.Get(Message::Msg_DestNotExist);
}

std::string FolderNotCreatedMessage(const Texts& t, const std::string& folder) {
  return t.Get(Message::Msg_DirCreateError) + kCRText + folder;
}

}  // namespace tarnbeck::settings
