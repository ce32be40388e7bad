#include "tests/ui/ui_fixture.h"

#include <filesystem>

#include "engine/job_control.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {

void RecordingSoundPlayer::PlayToEnd(const std::string& path) {
  std::lock_guard lock(mu_);
  played_.push_back(path);
}

std::vector<std::string> RecordingSoundPlayer::Played() const {
  std::lock_guard lock(mu_);
  return played_;
}

UiTest::~UiTest() { engine::EndRunningJob(ctx); }

UiTest::UiTest() {
  app.settings_path = dir.Path("tarnbeck.ini");
  ui.fallback_folder = MakeFolder("home");
  ui.sounds_folder = MakeFolder("sounds");
  texts.UseMessageTable(engine::kEnglishMessages);
  texts.Set(engine::LanguageText::BtStrt_Start, "Start");
  texts.Set(engine::LanguageText::BtStrt_Stop, "Stop");
  texts.Set(engine::LanguageText::F_SuccessSession, "Copied");
  texts.Set(engine::LanguageText::F_AbortSession, "Not copied");
}

std::string UiTest::MakeFile(const std::string& name, std::int64_t size) {
  const std::string path = dir.Path(name);
  WriteRandomFile(path, size);
  return path;
}

std::string UiTest::MakeFolder(const std::string& name) {
  const std::string path = dir.Path(name);
  std::filesystem::create_directories(path);
  return path;
}

std::vector<std::string> UiTest::ValueLabels() const {
  return {form.V_El_Time.Text(),   form.V_Es_Time.Text(),  form.V_CurrentSpeed.Text(),
          form.V_AverSpeed.Text(), form.V_IsCopied.Text(), form.V_TotalSize.Text()};
}

}  // namespace tarnbeck::testing
