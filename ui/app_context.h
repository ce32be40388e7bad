// What the window's code works on: the window model, the texts in force, the platform's services,
// the source list behind the source box, and where the settings and language files are.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/source_list.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "settings/settings_file.h"
#include "settings/texts.h"
#include "ui/model/main_form.h"

namespace tarnbeck::ui {

// The job's source list (engine/source_list.h) as the source box stands for it. Any thread: a
// reader gets a text and a count that were set together.
class SourceList {
 public:
  struct Value {
    std::string text;
    int count = 1;
    std::uint64_t version = 0;  // changes whenever the list is set
  };
  Value Get() const;
  int Count() const;
  // A count below 1 is taken as 1.
  void Set(std::string text, int count);

 private:
  mutable std::mutex mu_;
  Value value_;  // guarded by mu_
};

// Everything referred to must outlive the window's use of it.
struct AppContext {
  model::MainForm& form;
  settings::Texts& texts;
  const platform::FileSystem& fs;
  const platform::Clock& clock;
  platform::SoundPlayer& sound;
  char decimal_separator = '.';
  // The settings file (see settings::SettingsFilePath).
  std::string settings_path{};
  // The folders searched for language files, in order (see settings::LanguageFolders).
  std::vector<std::string> language_folders{};
  // Where the engine keeps its records for destinations that cannot keep them (see
  // settings::RecordFolder); empty: none.
  std::string record_folder{};
  // The language of the user's locale as its code ("ru", "en"; see platform::UserLanguageCode):
  // the language of a first start.
  std::string locale_language{};
  // The name of the language in force. Window's thread.
  std::string CurrentLanguage{settings::kDefaultLanguage};
  // How long a job waits for a file that went away with its device, from the settings file (no
  // control shows it). Window's thread.
  std::int64_t WaitForDeviceMs = engine::kDefaultDeviceWaitMs;
  SourceList sources{};
};

// The context of the desktop program on this system: the system's file system and clock, the
// user's decimal separator and language, and the settings file, language folders and record folder
// that the settings name for it. `form`, `texts` and `sound` must outlive it.
AppContext SystemAppContext(model::MainForm& form, settings::Texts& texts,
                            platform::SoundPlayer& sound);

}  // namespace tarnbeck::ui
