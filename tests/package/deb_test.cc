// The Debian package installed for real, as a user installs it: `apt-get install` of the .deb
// (root only), both installed programs run, the manual pages and the completion found where the
// system looks, then `apt-get purge`, after which none of the package's files is left. The machine
// is used again later: whatever happens in between, the fixture's teardown removes the package and
// whatever apt-get installed with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  ExitStatus status;
  std::string out;
  std::string err;
};

// Runs a command to its end, with `overrides` ("NAME=value") in this process's environment.
Outcome RunCommand(const std::vector<std::string>& argv,
                   const std::vector<std::string>& overrides = {}) {
  ChildProcess child(argv, EnvironmentWith(overrides));
  const ExitStatus status = child.Wait();
  return {status, child.Stdout(), child.Stderr()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The packages installed now.
std::set<std::string> InstalledPackages() {
  const Outcome run = RunCommand(
      {"dpkg-query", "--show", "--showformat=${Package}:${Architecture} ${db:Status-Status}\\n"});
  std::set<std::string> packages;
  for (const std::string& line : Lines(run.out)) {
    if (line.ends_with(" installed")) packages.insert(line.substr(0, line.find(' ')));
  }
  return packages;
}

bool TarnbeckInstalled() {
  for (const std::string& package : InstalledPackages()) {
    if (package.starts_with("tarnbeck:")) return true;
  }
  return false;
}

// The paths the package holds, from the package file itself ("./usr/bin/tarnbeck" -> "/usr/...").
std::vector<std::string> PackagePaths(const std::string& deb) {
  // dpkg-deb -c prints "mode owner size date time ./path"; the path is the last field.
  const Outcome listing = RunCommand({"dpkg-deb", "--contents", deb});
  std::vector<std::string> paths;
  for (const std::string& line : Lines(listing.out)) {
    std::string path = line.substr(line.find(" ./") + 2);
    if (path.size() > 1 && path.ends_with('/')) path.pop_back();
    if (path != "/") paths.push_back(path);
  }
  return paths;
}

class DebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    ASSERT_FALSE(TarnbeckInstalled())
        << "tarnbeck is installed on this machine: this test would replace and remove it";
    before_ = InstalledPackages();
    for (const std::string& path : paths_) {
      if (fs::exists(fs::symlink_status(path))) existed_.insert(path);
    }
  }

  // Whatever the test did, the machine is left as it was found: the package and what apt-get
  // installed with it are purged.
  void TearDown() override {
    if (IsSkipped() || !TarnbeckInstalled()) return;
    Purge();
  }

  void Install() {
    const Outcome run =
        RunCommand({"apt-get", "install", "-y", "-q", "--no-install-recommends", kDeb},
                   {"DEBIAN_FRONTEND=noninteractive"});
    ASSERT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.out << run.err;
  }

  void Purge() {
    std::vector<std::string> argv = {"apt-get", "purge", "-y", "-q"};
    for (const std::string& package : InstalledPackages()) {
      if (!before_.contains(package)) argv.push_back(package);
    }
    const Outcome run = RunCommand(argv, {"DEBIAN_FRONTEND=noninteractive"});
    EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.out << run.err;
  }

  static constexpr const char* kDeb = TARNBECK_DEB;
  const std::vector<std::string> paths_ = PackagePaths(kDeb);
  std::set<std::string> before_;
  std::set<std::string> existed_;  // the package's paths that were there before (/usr/bin, ...)
  TempDir dir_;
};

TEST_F(DebTest, InstallsRunsAndRemovesWithoutATrace) {
  ASSERT_NO_FATAL_FAILURE(Install());
  for (const char* path :
       {"/usr/bin/tarnbeck", "/usr/bin/tarnbeck-cli", "/usr/bin/tarnbeck-hand-over",
        "/usr/share/tarnbeck/lang/English.lng", "/usr/share/applications/tarnbeck.desktop",
        "/usr/share/icons/hicolor/48x48/apps/tarnbeck.png",
        "/usr/share/icons/hicolor/scalable/apps/tarnbeck.svg",
        "/usr/share/metainfo/org.example.tarnbeck.metainfo.xml",
        "/usr/share/man/man1/tarnbeck.1.gz", "/usr/share/man/man1/tarnbeck-cli.1.gz",
        "/usr/share/bash-completion/completions/tarnbeck-cli",
        "/usr/share/nemo/actions/tarnbeck.nemo_action",
        "/usr/share/file-manager/actions/tarnbeck.desktop",
        "/usr/share/kio/servicemenus/tarnbeck.desktop"}) {
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
  }

  // The terminal program copies.
  const std::string from = dir_.Path("from");
  const std::string to = dir_.Path("to");
  fs::create_directory(from);
  fs::create_directory(to);
  WriteRandomFile(from + "/a.bin", 3 * 1024 * 1024 + 1, 1);
  WriteRandomFile(from + "/b.bin", 2 * 1024 * 1024 + 7, 2);
  const Outcome version = RunCommand({"tarnbeck-cli", "--version"});
  EXPECT_EQ(version.out, "tarnbeck-cli " TARNBECK_VERSION "\n");
  const Outcome cli = RunCommand({"/usr/bin/tarnbeck-cli", from + "/a.bin", to});
  EXPECT_TRUE(cli.status.Exited(0)) << Describe(cli.status) << "\n" << cli.err;
  EXPECT_TRUE(SameContents(from + "/a.bin", to + "/a.bin"));

  // The window copies too, run by root, and keeps its settings in the configuration folder it is
  // given, never beside itself in /usr/bin.
  const std::string config = dir_.Path("config");
  const Outcome window =
      RunCommand({"/usr/bin/tarnbeck", from + "/b.bin", to, "/START"},
                 {"QT_QPA_PLATFORM=offscreen", "HOME=" + dir_.path(), "XDG_CONFIG_HOME=" + config,
                  "XDG_RUNTIME_DIR=" + dir_.path()});
  EXPECT_TRUE(window.status.Exited(0)) << Describe(window.status) << "\n" << window.err;
  EXPECT_TRUE(SameContents(from + "/b.bin", to + "/b.bin"));
  EXPECT_TRUE(fs::is_regular_file(config + "/tarnbeck/tarnbeck.ini"));
  EXPECT_FALSE(fs::exists("/usr/bin/tarnbeck.ini"));

  // man finds the pages; bash completes tarnbeck-cli's options and language names.
  for (const char* page : {"tarnbeck", "tarnbeck-cli", "tarnbeck-hand-over"}) {
    const Outcome man = RunCommand({"man", "-w", page});
    EXPECT_EQ(man.out, std::string("/usr/share/man/man1/") + page + ".1.gz\n") << man.err;
  }
  const std::string complete =
      "source /usr/share/bash-completion/bash_completion\n"
      "_completion_loader tarnbeck-cli\n"
      "for line in 'tarnbeck-cli --cr' 'tarnbeck-cli --language '; do\n"
      "  read -ra COMP_WORDS <<<\"$line\"\n"
      "  [[ $line == *' ' ]] && COMP_WORDS+=('')\n"
      "  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}\n"
      "  COMPREPLY=()\n"
      "  _tarnbeck_cli tarnbeck-cli\n"
      "  echo \"${COMPREPLY[*]}\"\n"
      "done\n";
  const Outcome bash = RunCommand({"bash", "-c", complete});
  EXPECT_EQ(bash.out, "--create-destination\nEnglish Русский\n") << bash.err;

  // Removed, nothing of it is left: every path the package brought is gone again, and every
  // folder it shared with others (/usr/bin, ...) is still there.
  Purge();
  EXPECT_FALSE(TarnbeckInstalled());
  for (const std::string& path : paths_) {
    const bool there = fs::exists(fs::symlink_status(path));
    EXPECT_EQ(there, existed_.contains(path)) << path;
  }
  EXPECT_EQ(InstalledPackages(), before_);
}

}  // namespace
}  // namespace tarnbeck::testing
