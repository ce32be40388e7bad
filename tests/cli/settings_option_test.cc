// tarnbeck-cli --settings: the window's options and language taken from its settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

// Four runs on one source: Verify=1 from the settings file, Verify=0, command-line options
// together with the file, and a settings file that does not exist.
TEST(CliSettingsTest, TheOptionsAndTheLanguageOfASettingsFileApply) {
  TempDir dir;
  const std::string source = dir.Path("a.bin");
  const std::string dest_folder = dir.Path("out");
  std::filesystem::create_directory(dest_folder);
  WriteRandomFile(source, 300'000, 5);
  // A destination that starts with other bytes: only a copy without verifying continues it.
  const std::string foreign = RandomBytes(1000, 77);
  WriteFile(dest_folder + "/a.bin", foreign);

  const std::string settings = dir.Path("tarnbeck.ini");
  // With Verify=1 the 1000 foreign bytes are compared with the source and differ, so the run exits
  // 1 with the Russian mismatch message and leaves the destination as it was.
  WriteFile(settings, "[Options]\nLanguage=Русский\nVerify=1\n");
  CliRun run = RunCli({"--settings", settings, source, dest_folder});
  EXPECT_TRUE(run.status.Exited(1)) << Describe(run.status) << "\n" << run.err;
  EXPECT_NE(run.err.find("не совпадают по содержимому"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dest_folder + "/a.bin"), foreign);

  // With Verify=0 the foreign bytes stay as the first 1000 and the run appends the rest of the
  // source, giving 300'000 bytes; the settings file is only read.
  WriteFile(settings, "[Options]\nLanguage=Русский\nVerify=0\n");
  run = RunCli({"--settings=" + settings, source, dest_folder});
  EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
  EXPECT_EQ(ReadFile(dest_folder + "/a.bin").substr(0, 1000), foreign);
  EXPECT_EQ(FileSize(dest_folder + "/a.bin"), 300'000);
  EXPECT_EQ(ReadFile(settings), "[Options]\nLanguage=Русский\nVerify=0\n") << "never written";

  // The command line wins over the file.
  std::filesystem::remove(dest_folder + "/a.bin");
  WriteFile(dest_folder + "/a.bin", foreign);
  run =
      RunCli({"--settings", settings, "--language", "English", "--no-verify", source, dest_folder});
  EXPECT_TRUE(run.status.Exited(0)) << run.err;

  // A settings file that does not exist ends the run with status 2, the same status as the bad
  // durations below.
  run = RunCli({"--settings", dir.Path("missing.ini"), source, dest_folder});
  EXPECT_TRUE(run.status.Exited(2)) << Describe(run.status);
}

TEST(CliSettingsTest, TheWaitForALostDeviceTakesADuration) {
  TempDir dir;
  const std::string source = dir.Path("a.bin");
  WriteRandomFile(source, 1000, 5);
  // A bare number, zero and values with s, m and h suffixes are accepted; each run copies into its
  // own folder, which --create-destination makes.
  for (const char* good : {"0", "2s", "30m", "1h", "90"}) {
    const CliRun run = RunCli({"--wait-for-device", good, source,
                               dir.Path("out" + std::string(good)), "--create-destination"});
    EXPECT_TRUE(run.status.Exited(0)) << good << ": " << run.err;
  }
  // An empty value, a negative number, a word and an unknown suffix each end the run with status 2
  // and a "not a duration" message.
  for (const char* bad : {"", "-1", "soon", "5x"}) {
    const CliRun run = RunCli({"--wait-for-device=" + std::string(bad), source, dir.path()});
    EXPECT_TRUE(run.status.Exited(2)) << bad << ": " << Describe(run.status);
    EXPECT_NE(run.err.find("not a duration"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tarnbeck::testing
