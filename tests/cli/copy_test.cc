// tarnbeck-cli copies real files byte-exact, and refuses bad command lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory with empty source and destination folders. A later
// check that the destination is empty, or holds exactly N entries, therefore counts only what the
// runs wrote.
class CliCopyTest : public ::testing::Test {
 protected:
  CliCopyTest() {
    fs::create_directory(source_folder_);
    fs::create_directory(destination_folder_);
  }

  // Joins with a plain "/", so a name holding a CR stays one path component: Source("a\rb") is
  // source_folder_ + "/a\rb".
  std::string Source(const std::string& name) const { return source_folder_ + "/" + name; }
  std::string Destination(const std::string& name) const {
    return destination_folder_ + "/" + name;
  }

  // dir_ must stay declared above the two folder paths, because members initialise in declaration
  // order and both paths are taken from dir_.Path. The constructor body runs after that, so it
  // creates folders whose names are already set.
  TempDir dir_;
  const std::string source_folder_ = dir_.Path("source");
  const std::string destination_folder_ = dir_.Path("destination");
};

TEST_F(CliCopyTest, CopiesFilesAroundTheBlockSizeByteExact) {
  // The sizes probe 65536-byte blocks from each side: empty, a single byte, one byte short of a
  // block, exactly one block, and one byte over.
  for (const std::int64_t size : {0, 1, 65535, 65536, 65537}) {
    SCOPED_TRACE(size);
    const std::string name = "file-" + std::to_string(size);
    // Adding 7 gives each size its own seed and content. For example, size 0 uses seed 7 and size
    // 65536 uses seed 65543.
    WriteRandomFile(Source(name), size, static_cast<std::uint32_t>(size) + 7);

    const CliRun run = RunCli({Source(name), destination_folder_});

    EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
    // Each iteration is a separate run, so its standard error must be that file's line alone and
    // nothing more.
    EXPECT_EQ(run.err, FileLine(true, Source(name), Destination(name)));
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(SameContents(Source(name), Destination(name)));
  }
}

TEST_F(CliCopyTest, CopiesSeveralSourcesOfOneFolderByteExact) {
  struct File {
    std::string name;
    std::int64_t size;
    std::int64_t present;  // bytes of it already in the destination, or -1 for none
  };
  // "blocks" is 196613 bytes: three whole 65536-byte blocks plus 5. The "begun" rows start with a
  // destination already holding a head of the file, and the run must continue it rather than start
  // over.
  const File files[] = {
      {"empty", 0, -1},           {"one", 1, -1}, {"blocks", 3 * 65536 + 5, -1},
      {"begun-empty", 1000, 0},    // an empty destination is continued from its start
      {"begun-short", 1000, 100},  // shorter than the compared head
      {"begun", 200000, 70000},
  };
  std::vector<std::string> args;
  for (const File& file : files) {
    // args grows by one per file, so the seeds run 1 to 6 in table order. The present part is
    // drawn with the same seed as its source.
    const auto seed = static_cast<std::uint32_t>(args.size() + 1);
    WriteRandomFile(Source(file.name), file.size, seed);
    // A present value of 0 still writes an empty destination file. Only -1 leaves the destination
    // absent.
    if (file.present >= 0) WriteFile(Destination(file.name), RandomBytes(file.present, seed));
    args.push_back(Source(file.name));
  }
  // The destination folder goes last, after every source.
  args.push_back(destination_folder_);

  const CliRun run = RunCli(args);

  EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    // The lines are counted rather than the whole text compared, so they may come in any order,
    // but each file must be reported exactly once.
    EXPECT_EQ(Occurrences(run.err, FileLine(true, Source(file.name), Destination(file.name))), 1)
        << run.err;
    EXPECT_TRUE(SameContents(Source(file.name), Destination(file.name)));
  }
  // Exactly one entry per source, six here: the run may leave no extra file in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(destination_folder_), fs::directory_iterator()),
            std::ssize(files));
}

TEST(CliCommandLineTest, AnswersHelpAndVersionOnStandardOutput) {
  const CliRun help = RunCli({"--help"});
  EXPECT_TRUE(help.status.Exited(0)) << Describe(help.status) << "\n" << help.err;
  EXPECT_TRUE(help.out.starts_with("Usage: tarnbeck-cli [OPTION]... SOURCE... DESTINATION\n"))
      << help.out;
  // Each option must appear once as "  --name " with two leading blanks, so a mention of it inside
  // another option's text does not count.
  for (const char* option :
       {"--no-verify", "--create-destination", "--language", "--help", "--version"}) {
    EXPECT_EQ(Occurrences(help.out, std::string("  ") + option + " "), 1) << option;
  }
  EXPECT_EQ(help.err, "");

  const CliRun version = RunCli({"--version"});
  EXPECT_TRUE(version.status.Exited(0)) << Describe(version.status) << "\n" << version.err;
  // TARNBECK_VERSION is joined to the surrounding literals at compile time, so it must expand to a
  // string literal.
  EXPECT_EQ(version.out, "tarnbeck-cli " TARNBECK_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(CliCopyTest, RefusesBadCommandLinesWithStatus2AndWritesNothing) {
  const std::string other_folder = dir_.Path("other");
  fs::create_directory(other_folder);
  WriteFile(Source("a"), "a");
  WriteFile(other_folder + "/b", "b");
  // A name holding a CR, the separator of a job's source list, and the files it could be read
  // as: "a" and "b" (several sources are joined by CRs), "ab".
  const std::string cr_name = Source("a\rb");
  WriteFile(cr_name, "a CR b");
  WriteFile(Source("b"), "b");
  WriteFile(Source("ab"), "ab");
  // In the expected message the CR shows as U+21B5 (↵), so the error line holds no raw carriage
  // return.
  const std::string cr_refused =
      "a source name holds a carriage return (CR), which cannot be copied: " + source_folder_ +
      "/a\u21B5b";
  struct Row {
    std::vector<std::string> args;
    std::string why;  // what standard error says after "tarnbeck-cli: "
  };
  // Every row must be refused before any copying. A trailing "--language" has no value, and the CR
  // name is placed first, second, and beside "ab" in turn.
  const Row rows[] = {
      {{"--bogus", Source("a"), destination_folder_}, "unknown option --bogus"},
      {{Source("a")}, "a source and a destination folder are needed"},
      {{}, "a source and a destination folder are needed"},
      {{"--language", "Klingon", Source("a"), destination_folder_},
       "unknown language 'Klingon' (English or Русский)"},
      {{Source("a"), destination_folder_, "--language"}, "--language needs a language name"},
      {{Source("a"), other_folder + "/b", destination_folder_},
       "all sources must lie in one folder: " + other_folder + "/b is not in " + source_folder_ +
           "/"},
      {{cr_name, destination_folder_}, cr_refused},
      {{Source("a"), cr_name, destination_folder_}, cr_refused},
      {{cr_name, Source("ab"), destination_folder_}, cr_refused},
  };
  for (const Row& row : rows) {
    std::string command;
    // Each argument is followed by a blank, so the row with no arguments traces as an empty
    // command.
    for (const std::string& arg : row.args) command += arg + " ";
    SCOPED_TRACE(command);

    const CliRun run = RunCli(row.args);

    EXPECT_TRUE(run.status.Exited(2)) << Describe(run.status) << "\n" << run.err;
    EXPECT_EQ(run.err,
              "tarnbeck-cli: " + row.why + "\nTry 'tarnbeck-cli --help' for more information.\n");
    EXPECT_EQ(run.out, "");
    // This is checked after every row. Nothing empties the folder, so once one row writes a file,
    // every later row fails here too.
    EXPECT_TRUE(fs::is_empty(destination_folder_)) << "a refused command line wrote a file";
  }
  // The sources, including "b" and "ab" that a CR-split name could be read as, keep their
  // contents.
  EXPECT_EQ(ReadFile(Source("a")), "a");
  EXPECT_EQ(ReadFile(Source("b")), "b");
  EXPECT_EQ(ReadFile(Source("ab")), "ab");
  EXPECT_EQ(ReadFile(cr_name), "a CR b");
}

}  // namespace
}  // namespace tarnbeck::testing
