// Every outcome of a file, met with real files: the message tarnbeck-cli prints for it in each
// language, its exit status, and the destination as it is left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/cli/cli_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

enum class Situation {
  kEqual,                // the destination already equals the source
  kLargerDestination,    // the destination holds more than the source
  kOtherHead,            // the destination starts with other data
  kTornTail,             // the destination's start agrees, its last block does not
  kMissingSource,        // there is no source file
  kSourceLocked,         // another process holds an exclusive lock on the source
  kDestinationLocked,    // another process holds an exclusive lock on a part-copied destination
  kMissingFolder,        // the destination folder does not exist
  kMissingFolderCreate,  // the same, with --create-destination
};

enum class After { kUntouched, kAbsent, kComplete };

struct Row {
  const char* name;
  Situation situation;
  int exit_code;
  std::optional<bool> complete;  // the file line's verdict; none when no file line is printed
  const char* why;               // the file line's reason in parentheses, or ""
  // The message box text, with {S}, {D} and {F} for the source, destination and folder.
  const char* english;
  const char* russian;
  After after;
};

const Row kRows[] = {
    {"Equal", Situation::kEqual, 0, true, "already complete",
     "Files {S}\nand {D}\ncompletely coincide", "Файлы {S}\nи {D}\nполностью совпадают",
     After::kUntouched},
    {"LargerDestination", Situation::kLargerDestination, 1, false,
     "the destination is larger than the source", "File {S}\nis less than {D}",
     "Файл {S}\nменьше файла {D}", After::kUntouched},
    {"OtherHead", Situation::kOtherHead, 1, false, "the destination holds other data",
     "Files {S}\nand {D}\ndo not coincide on kept in repair",
     "Файлы {S}\nи {D}\nне совпадают по содержимому", After::kUntouched},
    {"TornTail", Situation::kTornTail, 1, false, "the destination holds other data",
     "Files {S}\nand {D}\ndo not coincide on kept in repair",
     "Файлы {S}\nи {D}\nне совпадают по содержимому", After::kUntouched},
    {"MissingSource", Situation::kMissingSource, 1, false, "the source cannot be opened",
     "The open error of a source file\n{S}\nNo such file or folder",
     "Ошибка открытия исходного файла\n{S}\nНет такого файла или папки", After::kAbsent},
    {"SourceLocked", Situation::kSourceLocked, 1, false, "the source cannot be opened",
     "The open error of a source file\n{S}\nThe file is locked by another program",
     "Ошибка открытия исходного файла\n{S}\nФайл заблокирован другой программой", After::kAbsent},
    {"DestinationLocked", Situation::kDestinationLocked, 1, false,
     "the destination cannot be opened",
     "The open error of the destination file\n{D}\nThe file is locked by another program",
     "Ошибка открытия целевого файла\n{D}\nФайл заблокирован другой программой", After::kUntouched},
    {"MissingFolder", Situation::kMissingFolder, 1, std::nullopt, "",
     "Destination directory\n{F}\nnot exist. Create it? no (see --create-destination)",
     "Папка назначения\n{F}\nне существует. Создать ее? no (see --create-destination)",
     After::kAbsent},
    {"MissingFolderCreated", Situation::kMissingFolderCreate, 0, true, "",
     "Destination directory\n{F}\nnot exist. Create it? yes (--create-destination)",
     "Папка назначения\n{F}\nне существует. Создать ее? yes (--create-destination)",
     After::kComplete},
};

// Names the row in test listings, instead of its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string Replaced(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

class CliMessagesTest : public ::testing::TestWithParam<std::tuple<Row, bool>> {
 protected:
  const Row& row() const { return std::get<0>(GetParam()); }
  bool russian() const { return std::get<1>(GetParam()); }

  // Makes the files of the row's situation; returns the process holding a lock, if any.
  std::unique_ptr<ChildProcess> MakeSituation() {
    const bool folder_exists = row().situation != Situation::kMissingFolder &&
                               row().situation != Situation::kMissingFolderCreate;
    if (folder_exists) fs::create_directory(folder_);
    if (row().situation != Situation::kMissingSource) WriteRandomFile(source_, 300000, 11);
    std::string destination;
    switch (row().situation) {
      case Situation::kEqual:
        destination = RandomBytes(300000, 11);
        break;
      case Situation::kLargerDestination:
        destination = RandomBytes(300001, 11);
        break;
      case Situation::kOtherHead:
        destination = RandomBytes(100000, 12);
        break;
      case Situation::kTornTail:
        destination = RandomBytes(200000, 11);
        destination.back() = static_cast<char>(~destination.back());
        break;
      case Situation::kDestinationLocked:
        destination = RandomBytes(30000, 11);
        break;
      case Situation::kMissingSource:
      case Situation::kSourceLocked:
      case Situation::kMissingFolder:
      case Situation::kMissingFolderCreate:
        break;
    }
    if (!destination.empty()) WriteFile(destination_, destination);
    destination_before_ = destination;
    if (row().situation == Situation::kSourceLocked) return LockByOtherProcess(source_);
    if (row().situation == Situation::kDestinationLocked) return LockByOtherProcess(destination_);
    return nullptr;
  }

  std::string ExpectedBox() const {
    std::string text = russian() ? row().russian : row().english;
    text = Replaced(text, "{S}", source_);
    text = Replaced(text, "{D}", destination_);
    return MessageBoxLines(Replaced(text, "{F}", folder_));
  }

  TempDir dir_;
  const std::string source_ = dir_.Path("source.bin");
  const std::string folder_ = dir_.Path("destination");
  const std::string destination_ = folder_ + "/source.bin";
  std::string destination_before_;
};

TEST_P(CliMessagesTest, PrintsTheOutcomeAndLeavesTheDestinationAsItMustBe) {
  const bool locks = row().situation == Situation::kSourceLocked ||
                     row().situation == Situation::kDestinationLocked;
  if (locks && !InPath("flock")) GTEST_SKIP() << "util-linux flock is not installed";
  const std::unique_ptr<ChildProcess> lock_holder = MakeSituation();

  std::vector<std::string> args;
  if (russian()) args = {"--language", "Русский"};
  if (row().situation == Situation::kMissingFolderCreate) args.push_back("--create-destination");
  args.push_back(source_);
  args.push_back(folder_);
  const CliRun run = RunCli(args);

  EXPECT_TRUE(run.status.Exited(row().exit_code)) << Describe(run.status) << "\n" << run.err;
  // Standard error holds the message box once, the file's line once, and nothing else.
  const std::string box = ExpectedBox();
  const std::string file_line =
      row().complete ? FileLine(*row().complete, source_, destination_, row().why) : "";
  EXPECT_EQ(Occurrences(run.err, box), 1) << run.err;
  if (row().complete) {
    EXPECT_EQ(Occurrences(run.err, file_line), 1) << run.err;
  }
  EXPECT_EQ(run.err.size(), box.size() + file_line.size()) << run.err;
  EXPECT_EQ(run.out, "");

  switch (row().after) {
    case After::kUntouched:
      EXPECT_EQ(ReadFile(destination_), destination_before_);
      break;
    case After::kAbsent:
      EXPECT_FALSE(fs::exists(destination_));
      if (row().situation == Situation::kMissingFolder) {
        EXPECT_FALSE(fs::exists(folder_)) << "the folder was created";
      }
      break;
    case After::kComplete:
      EXPECT_TRUE(SameContents(source_, destination_));
      break;
  }
  if (lock_holder) {
    EXPECT_FALSE(lock_holder->HasEnded()) << "the lock ended before the run did";
  }
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Row, bool>>& row) {
  return std::string(std::get<0>(row.param).name) +
         (std::get<1>(row.param) ? "_Russian" : "_English");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CliMessagesTest,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool()),
                         RowName);

}  // namespace
}  // namespace tarnbeck::testing
