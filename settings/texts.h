// The program's texts in the language in force: the messages and the language texts.
//
// One program-wide object. The messages come from one of two built-in tables, English or Russian
// (empty until a table is put in force); the four language texts come from a language file and
// are empty until one sets them. Thread-safe: a thread that reads a text while the language
// changes gets the old or the new text whole.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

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
};
inline constexpr std::size_t kMessageCount = 16;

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

  // Puts a built-in table in force; `table` must live as long as the program (one of the two
  // built-in tables).
  void UseMessageTable(const MessageTable& table);
  void Set(LanguageText text, std::string value);

 private:
  mutable std::mutex mu_;
  const MessageTable* messages_ = nullptr;                      // guarded by mu_
  std::array<std::string, kLanguageTextCount> language_texts_;  // guarded by mu_
};

}  // namespace tarnbeck::settings
