/*
 * Supplies the window tests' fakes and fixture. A sound player records each path it plays and can
 * be held at a gate. A file system wrapper passes every call to the system's file system unless a
 * test has switched on a fault. The fixture builds its files, folders and settings under a
 * temporary folder, and sets the texts the tests compare against. HoldTheCopyAtItsFirstBlock and
 * the destructor share one gate: the worker arrives there before each block, and the destructor
 * releases it so that a held job can end.
 */
#include "tests/ui/ui_fixture.h"

#include <chrono>
#include <filesystem>

#include "tests/support/test_files.h"

namespace tarnbeck::testing {

void RecordingSoundPlayer::PlayToEnd(const std::string& path) {
  {
    // The lock is dropped before the gate is reached, so the test's thread can call Played while a
    // sound is held.
    std::lock_guard lock(mu_);
    played_.push_back(path);
  }
  // hold is read once into a local, so the pointer that is checked is the one that is used.
  if (Gate* gate = hold) gate->Arrive();
}

std::vector<std::string> RecordingSoundPlayer::Played() const {
  std::lock_guard lock(mu_);
  return played_;
}

platform::Result<std::string> UiFileSystem::ReadWholeFile(const std::string& path,
                                                          std::int64_t max_bytes) const {
  // With no file named, every read goes to the system.
  if (!unreadable_file.empty() && path == unreadable_file) {
    return platform::Status::Error(platform::ErrorKind::kAccessDenied, "read '" + path + "'");
  }
  return target().ReadWholeFile(path, max_bytes);
}

platform::BlockCounts UiFileSystem::CopyBlock(platform::File& source, platform::File& destination,
                                              std::span<std::byte> buffer) const {
  if (before_block) before_block();
  return target().CopyBlock(source, destination, buffer);
}

std::optional<std::int64_t> UiFileSystem::FreeSpace(const std::string& folder) const {
  // The default of -1 asks the system; a test setting 0, say, makes every folder report itself
  // full.
  if (free_space >= 0) return free_space.load();
  return target().FreeSpace(folder);
}

bool UiFileSystem::FileExists(const std::string& path) const {
  // The unholdable name is reported as existing in addition to whatever the system says.
  return (!unholdable_file.empty() && path == unholdable_file) || target().FileExists(path);
}

UiTest::~UiTest() { gate.Release(); }

UiTest::UiTest() {
  app.settings_path = dir.Path("tarnbeck.ini");
  ui.fallback_folder = MakeFolder("home");
  ui.sounds_folder = MakeFolder("sounds");
  texts.UseMessageTable(settings::kEnglishMessages);
  texts.Set(settings::LanguageText::BtStrt_Start, "Start");
  texts.Set(settings::LanguageText::BtStrt_Stop, "Stop");
  texts.Set(settings::LanguageText::F_SuccessSession, "Copied");
  texts.Set(settings::LanguageText::F_AbortSession, "Not copied");
}

std::string UiTest::MakeFile(const std::string& name, std::int64_t size) {
  const std::string path = dir.Path(NativePath(name));
  WriteRandomFile(path, size);
  return path;
}

std::string UiTest::MakeFileNamedWithCR(const std::string& name, std::int64_t size) {
#ifdef _WIN32
  // On Windows no file is written, so size has no use here.
  static_cast<void>(size);
  files.unholdable_file = dir.Path(NativePath(name));
  return files.unholdable_file;
#else
  return MakeFile(name, size);
#endif
}

std::string UiTest::MakeFolder(const std::string& name) {
  const std::string path = dir.Path(NativePath(name));
  std::filesystem::create_directories(FsPath(path));
  return path;
}

void UiTest::WaitForJobEnd() { ASSERT_TRUE(job.WaitForJobEnd(60'000)) << "the job did not end"; }

void UiTest::HoldTheCopyAtItsFirstBlock() {
  // Set before the job starts, since before_block itself is not guarded.
  files.before_block = [this] { gate.Arrive(); };
}

std::string UiTest::UseLanguageFolder() {
  const std::string folder = MakeFolder("lang");
  app.language_folders = {folder};
  return folder;
}

std::string UiTest::InstallLanguageFiles() {
  const std::string folder = UseLanguageFolder();
  for (const char* name : {"English.lng", "Русский.lng"}) {
    // overwrite_existing keeps copy_file from throwing when the folder already holds a file of
    // that name.
    std::filesystem::copy_file(FsPath(std::string(TARNBECK_LANG_DIR) + "/" + name),
                               FsPath(NativePath(folder + "/" + name)),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return folder;
}

std::vector<std::string> UiTest::ValueLabels() const {
  return {form.V_El_Time.Text(),   form.V_Es_Time.Text(),  form.V_CurrentSpeed.Text(),
          form.V_AverSpeed.Text(), form.V_IsCopied.Text(), form.V_TotalSize.Text()};
}

}  // namespace tarnbeck::testing
