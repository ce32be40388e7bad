/*
 * Locates and reads language files and picks the built-in message table. LanguageFolders gives the
 * folders that FindLanguageFile searches in order. The path it returns goes to ReadLanguageFile
 * for the language's own section and to ReadLanguageMessages for the message section. Each reads
 * the whole file, at most 1 MiB, into an IniDocument and cuts each value to 2,047 characters.
 * UseMessagesOf sets the table and the three wait texts, so a file's values applied after it
 * replace them.
 */
#include "settings/languages.h"

#include <optional>

#include "platform/long_path.h"
#include "settings/ini_document.h"
#include "settings/install_layout.h"
#include "settings/text_case.h"
#include "settings/text_encoding.h"

namespace tarnbeck::settings {
namespace {

// Language files are small; a larger one is not a language file.
constexpr std::int64_t kMaxLanguageFileBytes = 1 << 20;
// The longest value taken from a language file, in characters.
constexpr std::size_t kMaxValueCharacters = 2047;

}  // namespace

std::vector<std::string> LanguageFolders(const platform::FileSystem& fs) {
  const std::string folder = platform::FolderOf(fs.ExecutablePath());
  return {folder, InstalledLanguageFolder(folder)};
}

std::string FindLanguageFile(const platform::FileSystem& fs,
                             const std::vector<std::string>& folders, std::string_view name) {
  const std::string wanted = std::string(name) + ".lng";
  for (const std::string& folder : folders) {
    // The exact name is tried in each folder before that folder is listed, so an exact match there
    // wins over a name that differs only in case.
    const std::string exact = folder + platform::kPathSeparator + wanted;
    // Where names are found without regard to letter case (Windows), as the file is stored.
    if (fs.FileExists(exact))
      return folder + platform::kPathSeparator + platform::LongNameOf(fs, exact);
    // Otherwise any entry whose name equals the wanted one ignoring case, and that is a file, is
    // taken: "ENGLISH.LNG" for "English" on a case-sensitive system.
    for (const std::string& entry : fs.ListFolder(folder)) {
      const std::string path = folder + platform::kPathSeparator + entry;
      if (EqualsIgnoringCase(entry, wanted) && fs.FileExists(path)) return path;
    }
  }
  return {};
}

std::optional<std::vector<std::pair<std::string_view, std::string>>> ReadLanguageFile(
    const platform::FileSystem& fs, const std::string& path, std::string_view name) {
  auto bytes = fs.ReadWholeFile(path, kMaxLanguageFileBytes);
  // A missing, unreadable or too large file gives nullopt, unlike the empty list for a readable
  // file that lacks the section.
  if (!bytes.ok()) return std::nullopt;
  std::vector<std::pair<std::string_view, std::string>> values;
  const IniDocument doc = IniDocument::Parse(bytes.value());
  for (const std::string_view key : kLanguageKeys) {
    if (std::optional<std::string> value = doc.Get(name, key)) {
      values.emplace_back(key, CutToCharacters(std::move(*value), kMaxValueCharacters));
    }
  }
  return values;
}

MessageOverrides ReadLanguageMessages(const platform::FileSystem& fs, const std::string& path) {
  auto bytes = fs.ReadWholeFile(path, kMaxLanguageFileBytes);
  if (!bytes.ok()) return {};
  MessageOverrides messages;
  const IniDocument doc = IniDocument::Parse(bytes.value());
  // The message is the key's index in kMessageKeys cast to Message, so both must list messages in
  // the same order.
  for (std::size_t i = 0; i < kMessageKeys.size(); ++i) {
    if (std::optional<std::string> value = doc.Get(kMessagesSection, kMessageKeys[i])) {
      messages.emplace_back(static_cast<Message>(i),
                            CutToCharacters(std::move(*value), kMaxValueCharacters));
    }
  }
  return messages;
}

// Only seven keys name a language text; the caption keys give nullopt.
std::optional<LanguageText> LanguageTextOfKey(std::string_view key) {
  if (key == "BtStrt_Start") return LanguageText::BtStrt_Start;
  if (key == "BtStrt_Stop") return LanguageText::BtStrt_Stop;
  if (key == "F_SuccessSession") return LanguageText::F_SuccessSession;
  if (key == "F_AbortSession") return LanguageText::F_AbortSession;
  if (key == "F_WaitSource") return LanguageText::F_WaitSource;
  if (key == "F_WaitDestination") return LanguageText::F_WaitDestination;
  if (key == "F_WaitAnswer") return LanguageText::F_WaitAnswer;
  return std::nullopt;
}

void UseMessagesOf(Texts& texts, std::string_view name, const MessageOverrides& overrides) {
  // AsciiUpper makes "english" or "ENGLISH" choose English; any other name, empty included, gives
  // Russian.
  const bool english = AsciiUpper(name) == "ENGLISH";
  texts.UseMessageTable(english ? kEnglishMessages : kRussianMessages, overrides);
  texts.Set(LanguageText::F_WaitSource, english ? "Waiting for the source to come back"
                                                : "Ожидание возвращения исходного файла");
  texts.Set(LanguageText::F_WaitDestination, english ? "Waiting for the destination to come back"
                                                     : "Ожидание возвращения целевого файла");
  texts.Set(LanguageText::F_WaitAnswer, english ? "Waiting for the device or the share to answer"
                                                : "Ожидание ответа устройства или сетевой папки");
}

}  // namespace tarnbeck::settings
