/*
 * Gives each desktop test its own runnable copy of the built program and the helpers to start,
 * stop and picture it. The constructor copies the executable named by TARNBECK_PROGRAM, and every
 * .lng file beside it, into program_folder_ inside the test's TempDir. That way the tarnbeck.ini
 * the program uses is the one in this folder, and SettingsPath, WriteSettings and ReadSettings all
 * work on it. Start and StartIn put the copy's path in front of the test's arguments before
 * handing them to ChildProcess.
 */
#include "tests/desktop/desktop_fixture.h"

#include <thread>

#include "tests/support/test_files.h"

namespace tarnbeck::testing {

namespace fs = std::filesystem;

DesktopTest::DesktopTest() {
  const fs::path built(TARNBECK_PROGRAM);
  fs::create_directory(program_folder_);
  fs::copy_file(built, program_folder_ / "tarnbeck");
  // Only the executable and the .lng files are copied, so the folder holds no settings file until
  // a test writes one or the program saves one.
  for (const auto& entry : fs::directory_iterator(built.parent_path())) {
    if (entry.path().extension() == ".lng") {
      fs::copy_file(entry.path(), program_folder_ / entry.path().filename());
    }
  }
}

std::string DesktopTest::SettingsPath() const {
  return (program_folder_ / "tarnbeck.ini").string();
}

void DesktopTest::WriteSettings(const std::string& text) const { WriteFile(SettingsPath(), text); }

settings::IniDocument DesktopTest::ReadSettings() const {
  return settings::IniDocument::Parse(ReadFile(SettingsPath()));
}

std::unique_ptr<ChildProcess> DesktopTest::Start(std::vector<std::string> arguments) const {
  // The copy's path becomes argv[0], ahead of the test's own arguments, so the child runs the copy
  // beside this test's settings file rather than the built program.
  arguments.insert(arguments.begin(), (program_folder_ / "tarnbeck").string());
  return std::make_unique<ChildProcess>(arguments);
}

std::unique_ptr<ChildProcess> DesktopTest::StartIn(const std::string& folder,
                                                   std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(), (program_folder_ / "tarnbeck").string());
  return std::make_unique<ChildProcess>(arguments, WorkingDirectory{folder});
}

std::optional<ExitStatus> DesktopTest::WaitForEnd(ChildProcess& program,
                                                  std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The loop polls every 10 ms instead of blocking, so a child that never ends becomes a test
  // failure. On timeout it returns nullopt and does not wait for the child any further.
  while (!program.HasEnded()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end within " << timeout.count() << " s; stderr:\n"
                    << program.Stderr();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return program.Wait();
}

std::string SavePicture(const QImage& picture, const std::string& name) {
  fs::create_directories(TARNBECK_SCREENSHOTS);
  const std::string path = std::string(TARNBECK_SCREENSHOTS) + "/" + name + ".png";
  // A failed save only adds a non-fatal failure, so the path is still returned and can be named in
  // later messages.
  EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
  return path;
}

}  // namespace tarnbeck::testing
