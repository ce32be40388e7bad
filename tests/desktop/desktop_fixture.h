// What the desktop tests share: a copy of the real `tarnbeck` program, with its language files,
// in a fresh folder of each test (so that the settings file beside it is the test's own), started
// as a child process in the X server the tests run under (Xvfb), and pictures kept for a person.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "tests/desktop/x_client.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace tarnbeck::testing {

inline constexpr std::chrono::milliseconds kWindowTimeout = std::chrono::seconds(30);

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest();

  std::string SettingsPath() const;
  void WriteSettings(const std::string& text) const;
  settings::IniDocument ReadSettings() const;

  // The program, with `arguments`.
  std::unique_ptr<ChildProcess> Start(std::vector<std::string> arguments) const;
  // The same, started in `folder` (its current directory).
  std::unique_ptr<ChildProcess> StartIn(const std::string& folder,
                                        std::vector<std::string> arguments) const;

  // Waits for a child to end by itself; a child still running after `timeout` fails the test
  // and is killed.
  static std::optional<ExitStatus> WaitForEnd(ChildProcess& program, std::chrono::seconds timeout);

  TempDir dir_;
  const std::filesystem::path program_folder_ = std::filesystem::path(dir_.path()) / "program";
  XClient x_;
};

// Keeps `picture` as TARNBECK_SCREENSHOTS/`name`.png and returns that path.
std::string SavePicture(const QImage& picture, const std::string& name);

}  // namespace tarnbeck::testing
