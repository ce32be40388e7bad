// Files that cannot be copied: what is reported, what is left on disk, and how the item is judged.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/copy_engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/held_file.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::kTransferBytes;
using engine::Outcome;
using engine::Side;
using platform::ErrorKind;

class OutcomeTest : public EngineTest {};

TEST_F(OutcomeTest, ASourceThatCannotBeOpenedIsReportedAndNothingIsCreated) {
  const std::string locked = MakeSource("locked.bin", 1000);
  std::filesystem::create_directory(source_folder + "/folder");
  struct Case {
    const char* what;
    std::string source;
    ErrorKind kind;
  };
  const HeldFile writer(locked, HeldFile::As::kWriter);
  for (const Case& c : {Case{"missing", source_folder + "/missing.bin", ErrorKind::kNotFound},
                        Case{"a folder", source_folder + "/folder", ErrorKind::kIsFolder},
                        Case{"held by another program", locked, ErrorKind::kSharingViolation}}) {
    SCOPED_TRACE(c.what);
    const JobLog log = Run(Job({c.source}));
    ASSERT_EQ(log.files.size(), 1u);
    const engine::FileResult& file = log.files.front();
    EXPECT_EQ(file.outcome, Outcome::OutcomeSourceOpenError);
    ASSERT_TRUE(file.error.has_value());
    EXPECT_EQ(file.error->side, Side::kSource);
    EXPECT_EQ(file.error->kind, c.kind);
    EXPECT_FALSE(file.complete);
    EXPECT_TRUE(log.pairs.empty());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages.front().source, c.source);
    EXPECT_TRUE(std::filesystem::is_empty(dest_folder));
  }
}

TEST_F(OutcomeTest, ADestinationThatCannotBeOpenedIsReportedAndLeftAlone) {
  const std::string source = MakeSource("a.bin", 5000);
  const std::string outside = dir.Path("outside.bin");
  const std::string nowhere = dir.Path("nothing-there");
  WriteFile(outside, ReadFile(source).substr(0, 100));
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string folder;
    ErrorKind kind;
    bool held = false;  // another program holds the destination
  };
  const Case cases[] = {
      {"held by another program", [&] { WriteFile(DestPath("a.bin"), "abc"); }, dest_folder,
       ErrorKind::kSharingViolation, true},
      {"a folder", [&] { std::filesystem::create_directory(DestPath("a.bin")); }, dest_folder,
       ErrorKind::kIsFolder},
#ifndef _WIN32
      // (Windows refuses a link as a reparse point, but Wine, where the Windows build's tests run,
      // has none: its CreateSymbolicLinkW makes nothing, and it shows a Linux link as the file
      // the link names.)
      // A link planted in the destination folder must not lead the copy into a file elsewhere,
      // nor create one there.
      {"a link to a file elsewhere",
       [&] { std::filesystem::create_symlink(outside, DestPath("a.bin")); }, dest_folder,
       ErrorKind::kAccessDenied},
      {"a link to nothing", [&] { std::filesystem::create_symlink(nowhere, DestPath("a.bin")); },
       dest_folder, ErrorKind::kAccessDenied},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dest_folder);
    std::filesystem::create_directory(dest_folder);
    c.prepare();
    engine::JobDescription job = Job({source});
    job.destination_folder = c.folder;
    std::optional<HeldFile> other;
    if (c.held) other.emplace(DestPath("a.bin"), HeldFile::As::kReader);
    const JobLog log = Run(job);
    other.reset();
    ASSERT_EQ(log.files.size(), 1u);
    const engine::FileResult& file = log.files.front();
    EXPECT_EQ(file.outcome, Outcome::OutcomeDestOpenError);
    ASSERT_TRUE(file.error.has_value());
    EXPECT_EQ(file.error->side, Side::kDestination);
    EXPECT_EQ(file.error->kind, c.kind);
    EXPECT_FALSE(file.complete);
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(ReadFile(outside), ReadFile(source).substr(0, 100)) << "written through a link";
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_FALSE(std::filesystem::exists("a.bin"));
    if (c.held) {
      EXPECT_EQ(ReadFile(DestPath("a.bin")), "abc");
    }
  }
}

TEST_F(OutcomeTest, NoRoomRemovesOnlyADestinationThisJobCreatedEmpty) {
  const std::string source = MakeSource("a.bin", 100'000);
  const std::string prefix = ReadFile(source).substr(0, 20'000);
  fs.free_space = 10'000;
  struct Case {
    const char* what;
    std::optional<std::string> present;  // nullopt: no destination yet
    std::optional<std::string> left;     // nullopt: no destination afterwards
  };
  for (const Case& c :
       {Case{"created by this job", std::nullopt, std::nullopt}, Case{"there and empty", "", ""},
        Case{"holding a prefix", prefix, prefix}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DestPath("a.bin"));
    if (c.present) WriteFile(DestPath("a.bin"), *c.present);
    const JobLog log = Run(Job({source}));
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_EQ(log.files.front().outcome, Outcome::OutcomeNoSpace);
    EXPECT_EQ(log.files.front().loop_end, CopyLoopEnd::kNotRun);
    EXPECT_FALSE(log.files.front().complete);
    EXPECT_EQ(log.messages.size(), 1u) << "one message for the file";
    ASSERT_EQ(std::filesystem::exists(DestPath("a.bin")), c.left.has_value());
    if (c.left) {
      EXPECT_EQ(ReadFile(DestPath("a.bin")), *c.left);
    }
  }

  // Free space that cannot be determined does not stop the copy, which continues the prefix.
  fs.free_space_unknown = true;
  const JobLog log = Run(Job({source}));
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().outcome, Outcome::OutcomeCopy);
  EXPECT_TRUE(log.files.front().complete);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
}

// A block that falls short ends the file: the destination keeps what reached it, a prefix of the
// source, and the next job continues from there.
TEST_F(OutcomeTest, ABlockThatFallsShortEndsTheFileAndTheNextJobContinuesIt) {
  const std::string source = MakeSource("a.bin", 5 * kTransferBytes);
  struct Case {
    const char* what;
    std::int64_t write_limit;
    std::int64_t failing_read_after_blocks;
    CopyLoopEnd loop_end;
    engine::FileError error;
    std::int64_t kept;
  };
  const Case cases[] = {
      {"the destination takes less (a full disk)",
       2 * kTransferBytes + 1000,
       -1,
       CopyLoopEnd::kDestinationFailed,
       {Side::kDestination, ErrorKind::kDiskFull},
       2 * kTransferBytes + 1000},
      {"a read fails",
       -1,
       3,
       CopyLoopEnd::kSourceFailed,
       {Side::kSource, ErrorKind::kIoError},
       3 * kTransferBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DestPath("a.bin"));
    fs.write_limit = c.write_limit;
    fs.failing_read_after_blocks = c.failing_read_after_blocks;
    const JobLog log = Run(Job({source}));
    ASSERT_EQ(log.files.size(), 1u);
    const engine::FileResult& file = log.files.front();
    EXPECT_EQ(file.outcome, Outcome::OutcomeCopy);
    EXPECT_EQ(file.loop_end, c.loop_end);
    ASSERT_TRUE(file.error.has_value());
    EXPECT_EQ(file.error->side, c.error.side);
    EXPECT_EQ(file.error->kind, c.error.kind);
    EXPECT_FALSE(file.complete);
    EXPECT_EQ(file.FilePosition, c.kept);
    EXPECT_EQ(FileSize(DestPath("a.bin")), c.kept);
    EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.jobs_ended.front().finished);

    fs.write_limit = -1;
    fs.failing_read_after_blocks = -1;
    const JobLog next = Run(Job({source}));
    ASSERT_EQ(next.pairs.size(), 1u);
    EXPECT_EQ(next.pairs.front().ResumeOffset, c.kept);
    ASSERT_EQ(next.files.size(), 1u);
    EXPECT_TRUE(next.files.front().complete);
    EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  }
}

TEST_F(OutcomeTest, TwoItemsThatNameOneDestinationFileWriteItOnce) {
  // A list file may name files of one name in two subfolders; both would go to one destination,
  // the second appended to the first.
  std::filesystem::create_directory(source_folder + "/sub1");
  std::filesystem::create_directory(source_folder + "/sub2");
  const std::string first = MakeSource(NativePath("sub1/x"), 1000, 1);
  const std::string second = MakeSource(NativePath("sub2/x"), 2000, 2);
  const JobLog log = Run(Job({first, second}, /*verify=*/false));
  ASSERT_EQ(log.files.size(), 2u);
  EXPECT_TRUE(log.files[0].complete);
  EXPECT_EQ(log.files[1].outcome, Outcome::OutcomeDestOpenError);
  ASSERT_TRUE(log.files[1].error.has_value());
  EXPECT_EQ(log.files[1].error->side, Side::kDestination);
  EXPECT_FALSE(log.files[1].complete);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages.front().item, 2);
  EXPECT_TRUE(SameContents(first, DestPath("x")));
}

// A CR separates the items of a source list, so a name holding one could be read as other names
// ("a" CR "b" as "a" or "b"). The engine refuses such an item without opening anything; the
// files of the names it could be mistaken for are neither read nor copied, and the other items of
// the job are copied as usual.
TEST_F(OutcomeTest, ASourceNameHoldingACRIsRefusedAndNoOtherNameStandsForIt) {
#ifdef _WIN32
  // No Windows file name holds a CR, but a list can name one all the same.
  const std::string refused = source_folder + "\\a\rb";
#else
  const std::string refused = MakeSource("a\rb", 3000, 1);
#endif
  for (const char* decoy : {"a", "b", "ab"}) MakeSource(decoy, 1000, 2);
  const std::string other = MakeSource("other.bin", 2000, 3);
  std::atomic<int> opens{0};
  fs.on_open_source = [&opens] { ++opens; };
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    int refused_item;
  };
  const Case cases[] = {
      {"alone", {refused}, 1},
      {"before another file", {refused, other}, 1},
      {"after another file", {other, refused}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dest_folder);
    std::filesystem::create_directory(dest_folder);
    opens = 0;
    const JobLog log = Run(Job(c.sources));
    ASSERT_EQ(log.files.size(), c.sources.size());
    const engine::FileResult& file = log.files[static_cast<std::size_t>(c.refused_item - 1)];
    EXPECT_EQ(file.source, refused);
    EXPECT_EQ(file.outcome, Outcome::OutcomeSourceNameHasCR);
    EXPECT_EQ(file.loop_end, CopyLoopEnd::kNotRun);
    EXPECT_FALSE(file.error.has_value());
    EXPECT_FALSE(file.complete);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages.front().item, c.refused_item);
    EXPECT_EQ(log.pairs.size(), c.sources.size() - 1) << "the refused file's pair was opened";
    EXPECT_EQ(opens, static_cast<int>(c.sources.size()) - 1) << "the refused name was opened";
    ASSERT_EQ(log.jobs_ended.size(), 1u);
    EXPECT_EQ(log.jobs_ended.front().items_complete, static_cast<int>(c.sources.size()) - 1);
    // Only the other file reached the destination folder.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dest_folder)) {
      written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, c.sources.size() == 1 ? std::vector<std::string>{}
                                             : std::vector<std::string>{"other.bin"});
    if (c.sources.size() > 1) {
      EXPECT_TRUE(SameContents(other, DestPath("other.bin")));
    }
  }
}

}  // namespace
}  // namespace tarnbeck::testing
