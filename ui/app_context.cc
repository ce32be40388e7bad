/*
 * Keeps the source list behind a mutex, so its text, count and version are read and written
 * together. It also assembles the desktop program's context from the system's services.
 * SystemAppContext looks the file system up once and derives the settings file, language folders
 * and record folder from that same object.
 */
#include "ui/app_context.h"

#include "platform/locale.h"
#include "settings/languages.h"

namespace tarnbeck::ui {

SourceList::Value SourceList::Get() const {
  std::lock_guard lock(mu_);
  return value_;
}

int SourceList::Count() const {
  std::lock_guard lock(mu_);
  return value_.count;
}

void SourceList::Set(std::string text, int count) {
  std::lock_guard lock(mu_);
  value_.text = std::move(text);
  value_.count = count < 1 ? 1 : count;
  // The version rises even when the text and count are unchanged, so a reader comparing versions
  // notices every Set.
  ++value_.version;
}

AppContext SystemAppContext(model::MainForm& form, settings::Texts& texts,
                            platform::SoundPlayer& sound) {
  const platform::FileSystem& fs = platform::SystemFileSystem();
  return AppContext{.form = form,
                    .texts = texts,
                    .fs = fs,
                    .clock = platform::SystemClock(),
                    .sound = sound,
                    .decimal_separator = platform::DecimalSeparator(),
                    .settings_path = settings::SettingsFilePath(fs),
                    .language_folders = settings::LanguageFolders(fs),
                    .record_folder = settings::RecordFolder(fs),
                    .locale_language = platform::UserLanguageCode()};
}

}  // namespace tarnbeck::ui
