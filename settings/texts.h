// The program's texts in the language in force: the messages and the language texts.
//
// One program-wide object. The messages come from one of two built-in tables, English or Russian
// (empty until a table is put in force), each of which a language file may replace text by text;
// the four language texts come from a language file and are empty until one sets them.
// Thread-safe: a thread that reads a text while the language changes gets the old or the new text
// whole.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnbeck::settings {

enum class Message : std::size_t {
  Msg_Files,
  Msg_And,
  Msg_Coincide,
  Msg_File,
  Msg_IsLess,
  Msg_NotCoincide,
  Msg_OpenSourceError,
  Msg_OpenDestError,
  Msg_ListError,
  Msg_DestDir,
  Msg_DestNotExist,
  Msg_DirCreateError,
  Msg_NoSpace,
  Msg_NameHoldsCR,
  Msg_MoreNotCopied,
  Msg_DestinationChanged,
  // Why a file could not be opened: the line under an open error.
  Msg_CauseNotFound,
  Msg_CauseIsFolder,
  Msg_CauseAccessDenied,
  Msg_CauseLocked,
  Msg_CauseNameTooLong,
  Msg_CauseDeviceGone,
  Msg_CauseExists,
  Msg_CauseDiskFull,
  Msg_CauseUnsupported,
  Msg_CauseIoError,
  // Why Start cannot begin a job.
  Msg_NoSource,
  Msg_SourceNotFound,
  Msg_SourceIsFolder,
  Msg_NoDestination,
  // Why the play button plays nothing.
  Msg_SoundNotPlayed,
  Msg_SoundNoDevice,
  Msg_SoundNotASound,
};
inline constexpr std::size_t kMessageCount = 33;

// The messages' names, as the keys of a language file's message section (kMessagesSection).
extern const std::array<std::string_view, kMessageCount> kMessageKeys;

enum class LanguageText : std::size_t {
  BtStrt_Start,
  BtStrt_Stop,
  F_SuccessSession,
  F_AbortSession,
  // The file strip while the file under way waits for its source or its destination to come back
  // with its device; built in for English and Russian (see UseMessagesOf), a language file may
  // give its own.
  F_WaitSource,
  F_WaitDestination,
  // The file strip while a call on the source or the destination has not returned for a while (a
  // share whose server stopped answering).
  F_WaitAnswer,
};
inline constexpr std::size_t kLanguageTextCount = 7;

using MessageTable = std::array<std::string_view, kMessageCount>;
// Texts that replace those of a built-in table, message by message.
using MessageOverrides = std::vector<std::pair<Message, std::string>>;

// The built-in tables, exact texts with their trailing blanks.
extern const MessageTable kEnglishMessages;
extern const MessageTable kRussianMessages;

// The two fixed texts of job control, each holding both languages (CR between the lines).
inline constexpr std::string_view kProcessIsRunText =
    "Процедура копирования выполняется\rProcess is run";
inline constexpr std::string_view kProcessNotRunText =
    "Процедура копирования не выполняется\rProcess not run";

class Texts {
 public:
  std::string Get(Message message) const;
  std::string Get(LanguageText text) const;

  // Puts a built-in table in force, with `overrides` in place of its texts of those messages;
  // `table` must live as long as the program (one of the two built-in tables).
  void UseMessageTable(const MessageTable& table, const MessageOverrides& overrides = {});
  void Set(LanguageText text, std::string value);

 private:
  mutable std::mutex mu_;
  const MessageTable* messages_ = nullptr;                           // guarded by mu_
  std::array<std::optional<std::string>, kMessageCount> overrides_;  // guarded by mu_
  std::array<std::string, kLanguageTextCount> language_texts_;       // guarded by mu_
};

}  // namespace tarnbeck::settings
