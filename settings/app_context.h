// What the settings, the languages and start-up work on: the engine's context, the language in
// force, and where the settings and language files are.
#pragma once

#include <string>
#include <vector>

#include "engine/job_context.h"

namespace tarnbeck::settings {

inline constexpr std::string_view kDefaultLanguage = "Русский";

struct AppContext {
  engine::JobContext& engine;
  // The name of the language in force. Window's thread.
  std::string CurrentLanguage{kDefaultLanguage};
  // The settings file (see SettingsFilePath).
  std::string settings_path;
  // The folders searched for language files, in order (see LanguageFolders).
  std::vector<std::string> language_folders;
};

}  // namespace tarnbeck::settings
