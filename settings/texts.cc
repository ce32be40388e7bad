/*
 * Holds the two built-in message tables and the message keys, all indexed by the Message
 * enumerators, and the Texts methods that read and replace texts under one mutex. Get(Message)
 * returns a language file's override for that message when one was set, otherwise the text of the
 * table in force. UseMessageTable builds the new overrides outside the lock, then replaces the
 * table and the overrides together under it. A reader therefore always sees a matching pair.
 */
#include "settings/texts.h"

#include <utility>

namespace tarnbeck::settings {

// Entry i is the text of the Message whose value is i. A new message needs a text at the same
// position here, in kRussianMessages and in kMessageKeys.
const MessageTable kEnglishMessages = {
    "Files ",
    "and ",
    "completely coincide",
    "File ",
    "is less than ",
    "do not coincide on kept in repair",
    "The open error of a source file",
    "The open error of the destination file",
    "Can not create files list",
    "Destination directory",
    "not exist. Create it?",
    "Cannot create directory",
    "Not free space on destination disk",
    "The source file name holds a carriage return (CR) and cannot be copied",
    "More files not copied: ",
    "Another program shortened the destination while it was being copied; it is not complete",
    "No such file or folder",
    "It is a folder",
    "Permission denied",
    "The file is locked by another program",
    "The name is too long",
    "The device or the network share is no longer there",
    "A file of that name already exists",
    "No space left on the device",
    "Not a regular file, or not possible on this file system",
    "The device reported an input/output error",
    "Choose the files to copy",
    "The source file does not exist",
    "The source is a folder: choose the files in it",
    "Choose the destination folder",
    "The sound cannot be played",
    "There is no sound device",
    "The file is not a sound that can be played",
};

// The same order as kEnglishMessages, one text per Message.
const MessageTable kRussianMessages = {
    "Файлы ",
    "и ",
    "полностью совпадают",
    "Файл ",
    "меньше файла ",
    "не совпадают по содержимому",
    "Ошибка открытия исходного файла",
    "Ошибка открытия целевого файла",
    "Не могу создать список файлов",
    "Папка назначения",
    "не существует. Создать ее?",
    "Не могу создать папку",
    "Нет места на диске-приемнике",
    "Имя исходного файла содержит символ возврата каретки (CR), копирование невозможно",
    "Ещё не скопировано файлов: ",
    "Другая программа укоротила файл назначения во время копирования; копия не завершена",
    "Нет такого файла или папки",
    "Это папка",
    "Доступ запрещён",
    "Файл заблокирован другой программой",
    "Слишком длинное имя",
    "Устройство или сетевая папка больше недоступны",
    "Файл с таким именем уже существует",
    "На устройстве нет места",
    "Не обычный файл, или это невозможно в этой файловой системе",
    "Устройство сообщило об ошибке ввода-вывода",
    "Выберите файлы для копирования",
    "Исходный файл не существует",
    "Источник — папка: выберите файлы в ней",
    "Выберите папку назначения",
    "Звук не может быть воспроизведён",
    "Нет звукового устройства",
    "Файл не является звуком, который можно воспроизвести",
};

// Each key is spelled like its enumerator and sits at that enumerator's index, so the key at index
// i names Message i.
const std::array<std::string_view, kMessageCount> kMessageKeys = {
    "Msg_Files",
    "Msg_And",
    "Msg_Coincide",
    "Msg_File",
    "Msg_IsLess",
    "Msg_NotCoincide",
    "Msg_OpenSourceError",
    "Msg_OpenDestError",
    "Msg_ListError",
    "Msg_DestDir",
    "Msg_DestNotExist",
    "Msg_DirCreateError",
    "Msg_NoSpace",
    "Msg_NameHoldsCR",
    "Msg_MoreNotCopied",
    "Msg_DestinationChanged",
    "Msg_CauseNotFound",
    "Msg_CauseIsFolder",
    "Msg_CauseAccessDenied",
    "Msg_CauseLocked",
    "Msg_CauseNameTooLong",
    "Msg_CauseDeviceGone",
    "Msg_CauseExists",
    "Msg_CauseDiskFull",
    "Msg_CauseUnsupported",
    "Msg_CauseIoError",
    "Msg_NoSource",
    "Msg_SourceNotFound",
    "Msg_SourceIsFolder",
    "Msg_NoDestination",
    "Msg_SoundNotPlayed",
    "Msg_SoundNoDevice",
    "Msg_SoundNotASound",
};

std::string Texts::Get(Message message) const {
  // The index is not range-checked: `message` must be one of the enumerators, which are all below
  // kMessageCount.
  const auto index = static_cast<std::size_t>(message);
  std::lock_guard lock(mu_);
  // Until UseMessageTable has been called, every message is empty.
  if (messages_ == nullptr) return {};
  if (overrides_[index]) return *overrides_[index];
  // A copy is returned, so the text remains valid after the lock is released and the language
  // changes.
  return std::string((*messages_)[index]);
}

std::string Texts::Get(LanguageText text) const {
  std::lock_guard lock(mu_);
  // Empty for a text that Set has never given.
  return language_texts_[static_cast<std::size_t>(text)];
}

void Texts::UseMessageTable(const MessageTable& table, const MessageOverrides& overrides) {
  std::array<std::optional<std::string>, kMessageCount> replaced;
  // When a message appears twice in `overrides`, the later text wins, because each assignment
  // replaces the earlier one. Building the array before locking keeps the lock short.
  for (const auto& [message, text] : overrides) replaced[static_cast<std::size_t>(message)] = text;
  std::lock_guard lock(mu_);
  // The overrides of an earlier call are discarded, not merged: only `overrides` from this call
  // apply.
  messages_ = &table;
  overrides_ = std::move(replaced);
}

void Texts::Set(LanguageText text, std::string value) {
  std::lock_guard lock(mu_);
  // Set changes the language text at once, whatever table UseMessageTable has in force.
  language_texts_[static_cast<std::size_t>(text)] = std::move(value);
}

}  // namespace tarnbeck::settings
