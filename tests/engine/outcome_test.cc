// Files that cannot be copied: what is reported, what is left on disk, and how the item is judged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/job_state.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::Outcome;

// Holds a lock on a file through a descriptor of its own, as another program would.
class ForeignLock {
 public:
  ForeignLock(const std::string& path, int how) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, how | LOCK_NB), 0);
  }
  ~ForeignLock() { close(fd_); }

 private:
  int fd_;
};

class OutcomeTest : public EngineTest {};

TEST_F(OutcomeTest, ASourceThatCannotBeOpenedIsReportedAndNothingIsCreated) {
  const std::string locked = MakeSource("locked.bin", 1000);
  std::filesystem::create_directory(source_folder + "/folder");
  struct Case {
    const char* what;
    std::string source;
  };
  ForeignLock writer(locked, LOCK_EX);
  for (const Case& c :
       {Case{"missing", source_folder + "/missing.bin"},
        Case{"a folder", source_folder + "/folder"}, Case{"held by another program", locked}}) {
    SCOPED_TRACE(c.what);
    SetSingleSource(c.source);
    RunJob();
    EXPECT_EQ(job.FileOutcome, Outcome::OutcomeSourceOpenError);
    EXPECT_EQ(MessageTexts().back(), "The open error of a source file\r" + c.source);
    EXPECT_FALSE(job.FileComplete);
    EXPECT_TRUE(std::filesystem::is_empty(dest_folder));
    EXPECT_EQ(form.Pn_File.Text(), "Not copied");
  }
}

TEST_F(OutcomeTest, ADestinationThatCannotBeOpenedIsReportedAndLeftAlone) {
  const std::string source = MakeSource("a.bin", 1000);
  SetSingleSource(source);

  WriteFile(DestPath("a.bin"), "abc");
  {
    ForeignLock other(DestPath("a.bin"), LOCK_SH);
    RunJob();
  }
  EXPECT_EQ(job.FileOutcome, Outcome::OutcomeDestOpenError);
  EXPECT_EQ(MessageTexts().back(), "The open error of the destination file\r" + DestPath("a.bin"));
  EXPECT_EQ(ReadFile(DestPath("a.bin")), "abc");

  std::filesystem::remove(DestPath("a.bin"));
  std::filesystem::create_directory(DestPath("a.bin"));
  RunJob();
  EXPECT_EQ(job.FileOutcome, Outcome::OutcomeDestOpenError);
  EXPECT_TRUE(std::filesystem::is_directory(DestPath("a.bin")));
}

TEST_F(OutcomeTest, NoRoomRemovesOnlyADestinationThisJobCreatedEmpty) {
  const std::string source = MakeSource("a.bin", 100'000);
  SetSingleSource(source);
  fs.free_space = 10'000;

  RunJob();
  EXPECT_EQ(job.FileOutcome, Outcome::OutcomeNoSpace);
  EXPECT_EQ(MessageTexts().back(), "Not free space on destination disk");
  EXPECT_FALSE(std::filesystem::exists(DestPath("a.bin")));

  // A destination that holds copied bytes is kept, so it can be continued once there is room.
  const std::string prefix = ReadFile(source).substr(0, 20'000);
  WriteFile(DestPath("a.bin"), prefix);
  RunJob();
  EXPECT_EQ(job.FileOutcome, Outcome::OutcomeNoSpace);
  EXPECT_EQ(ReadFile(DestPath("a.bin")), prefix);

  fs.free_space = -1;
  RunJob();
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
}

TEST_F(OutcomeTest, FreeSpaceThatCannotBeDeterminedDoesNotStopTheCopy) {
  const std::string source = MakeSource("a.bin", 100'000);
  SetSingleSource(source);
  fs.free_space_unknown = true;
  RunJob();
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(OutcomeTest, AShortWriteEndsTheFileNotCompleteAndTheNextJobContinuesIt) {
  const std::string source = MakeSource("a.bin", 500'000);
  SetSingleSource(source);
  fs.write_limit = 200'000;
  RunJob();
  EXPECT_EQ(job.LoopEnd, engine::CopyLoopEnd::kShortWrite);
  EXPECT_FALSE(job.FileComplete);
  EXPECT_EQ(form.Pn_File.Text(), "Not copied");
  EXPECT_EQ(FileSize(DestPath("a.bin")), 200'000);
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));

  fs.write_limit = -1;
  RunJob();
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  EXPECT_TRUE(job.FileComplete);
}

TEST_F(OutcomeTest, AFailingReadEndsTheFileInsteadOfSpinning) {
  const std::string source = MakeSource("a.bin", 500'000);
  SetSingleSource(source);
  fs.failing_read_after_blocks = 3;
  RunJob();
  EXPECT_EQ(job.LoopEnd, engine::CopyLoopEnd::kReadFailed);
  EXPECT_EQ(fs.blocks, 3);
  EXPECT_FALSE(job.FileComplete);
  EXPECT_EQ(form.Pn_File.Text(), "Not copied");
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
}

TEST_F(OutcomeTest, AnItemThatWasNotCopiedIsNeverTakenForComplete) {
  // Both names missing would have equal sizes (none); a job that ends like this must neither
  // close the window nor forget the job.
  form.CB_ExitOnEnd.SetTicked(true);
  form.CB_DelSuccessSession.SetTicked(true);
  const std::string missing = source_folder + "/missing.bin";
  SetSingleSource(missing);
  RunJob();
  EXPECT_FALSE(job.FileComplete);
  EXPECT_EQ(form.window.CloseRequestCount(), 0u);
  EXPECT_EQ(form.Ed_Source.Text(), missing);
  EXPECT_EQ(job.SourceList().text, missing);
}

TEST_F(OutcomeTest, AnEmptiedDestinationBoxWritesNothingAnywhere) {
  // The box is emptied while the job runs (after its first file).
  MakeSource("one.bin", 1000);
  MakeSource("two.bin", 1000);
  SetSources({"one.bin", "two.bin"});
  struct EmptyTheBox : engine::JobObserver {
    explicit EmptyTheBox(model::MainForm& f) : form(f) {}
    void FileFinished(const engine::FileReport&) override { form.Ed_Destination.SetText(""); }
    model::MainForm& form;
  } observer(form);
  ctx.observer = &observer;
  RunJob();
  EXPECT_TRUE(std::filesystem::exists(DestPath("one.bin")));
  EXPECT_FALSE(std::filesystem::exists(DestPath("two.bin")));
  EXPECT_FALSE(std::filesystem::exists("/two.bin"));
  EXPECT_EQ(MessageTexts().back(), "The open error of the destination file\r");
}

TEST_F(OutcomeTest, TwoItemsNeverWriteOneDestination) {
  // A list file may name files of one name in two subfolders; both would go to one destination.
  std::filesystem::create_directory(source_folder + "/sub1");
  std::filesystem::create_directory(source_folder + "/sub2");
  const std::string first = MakeSource("sub1/x", 1000, 1);
  MakeSource("sub2/x", 2000, 2);
  form.CB_VerifyFiles.SetTicked(false);
  SetSources({"sub1/x", "sub2/x"});
  RunJob();
  EXPECT_TRUE(SameContents(first, DestPath("x")));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The open error of the destination file\r" + DestPath("x")});
  EXPECT_FALSE(job.FileComplete);
}

TEST_F(OutcomeTest, ADestinationThatIsASymbolicLinkIsNotFollowed) {
  // A link planted in the destination folder must not lead the copy into a file elsewhere, nor
  // create one there.
  const std::string outside = dir.Path("outside.bin");
  const std::string nowhere = dir.Path("nothing-there");
  form.CB_VerifyFiles.SetTicked(false);
  struct Case {
    const char* name;
    std::string target;
  };
  for (const Case& c : {Case{"a.bin", outside}, Case{"b.bin", nowhere}}) {
    SCOPED_TRACE(c.name);
    const std::string source = MakeSource(c.name, 5000);
    WriteFile(outside, ReadFile(source).substr(0, 100));
    std::filesystem::create_symlink(c.target, DestPath(c.name));
    SetSingleSource(source);
    RunJob();
    EXPECT_EQ(job.FileOutcome, Outcome::OutcomeDestOpenError);
    EXPECT_EQ(FileSize(outside), 100) << "written through a link";
    EXPECT_FALSE(std::filesystem::exists(nowhere));
  }
}

}  // namespace
}  // namespace tarnbeck::testing
