// The engine over real files, plus the settings: a settings file and a language folder of the
// test's own.
#pragma once

#include <string>

#include "settings/app_context.h"
#include "tests/engine/engine_fixture.h"

namespace tarnbeck::testing {

class SettingsTest : public EngineTest {
 protected:
  SettingsTest();

  // The language folder holds the program's two language files.
  void InstallLanguageFiles();

  // A fresh program's texts: no language applied yet.
  engine::Texts program_texts;
  engine::JobContext program{.form = form,
                             .job = job,
                             .texts = program_texts,
                             .fs = fs,
                             .clock = ctx.clock,
                             .sound = sound};
  settings::AppContext app{.engine = program, .settings_path = {}, .language_folders = {}};
  std::string settings_path;
  std::string language_folder;
};

}  // namespace tarnbeck::testing
