#include "settings/texts.h"

#include <utility>

namespace tarnbeck::settings {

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
};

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
};

std::string Texts::Get(Message message) const {
  std::lock_guard lock(mu_);
  if (messages_ == nullptr) return {};
  return std::string((*messages_)[static_cast<std::size_t>(message)]);
}

std::string Texts::Get(LanguageText text) const {
  std::lock_guard lock(mu_);
  return language_texts_[static_cast<std::size_t>(text)];
}

void Texts::UseMessageTable(const MessageTable& table) {
  std::lock_guard lock(mu_);
  messages_ = &table;
}

void Texts::Set(LanguageText text, std::string value) {
  std::lock_guard lock(mu_);
  language_texts_[static_cast<std::size_t>(text)] = std::move(value);
}

}  // namespace tarnbeck::settings
