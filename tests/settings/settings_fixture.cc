/*
 * Builds the settings fixture on top of the engine fixture: a settings file path and a language
 * folder inside the test's own folder, both handed to the AppContext before any test code runs.
 */
#include "tests/settings/settings_fixture.h"

#include <filesystem>

namespace tarnbeck::testing {

SettingsTest::SettingsTest()
    : settings_path(dir.Path("tarnbeck.ini")), language_folder(dir.Path("lang")) {
  // Created here because InstallLanguageFiles copies into this folder and does not create it.
  std::filesystem::create_directory(language_folder);
  app.settings_path = settings_path;
  app.language_folders = {language_folder};
  // The boxes as built.
  form.CB_DelSuccessSession.SetTicked(true);
  form.CB_ExitOnEnd.SetTicked(true);
  form.Ed_Destination.SetText("");
}

void SettingsTest::InstallLanguageFiles() {
  // copy_file with default options fails when the target exists, so this runs at most once per
  // fixture.
  for (const char* name : {"English.lng", "Русский.lng"}) {
    std::filesystem::copy_file(std::string(TARNBECK_LANG_DIR) + "/" + name,
                               language_folder + "/" + name);
  }
}

}  // namespace tarnbeck::testing
