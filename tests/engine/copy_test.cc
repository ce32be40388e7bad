// Copying and continuing real files: byte-exact results, the decisions taken for a destination
// that already exists, and jobs of several files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/copy_engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::kTransferBytes;
using engine::Outcome;

class CopyTest : public EngineTest {};

// The sizes sit at zero, one, 127 and 128, just under, at and just over kTransferBytes, and at two
// transfers and 5 bytes past them.
TEST_F(CopyTest, NewDestinationsAreByteExactAcrossTransferEdges) {
  for (const std::int64_t size :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{127}, std::int64_t{128}, kTransferBytes - 1,
        kTransferBytes, kTransferBytes + 1, 2 * kTransferBytes + 5}) {
    SCOPED_TRACE(size);
    const std::string name = "f" + std::to_string(size);
    // Each size gets its own seed, so no two sources share their bytes.
    const std::string source = MakeSource(name, size, static_cast<std::uint32_t>(size) + 1);
    // Run clears the recorder before it starts, so the log holds only this job.
    const JobLog log = Run(Job({source}));
    ASSERT_EQ(log.files.size(), 1u);
    const engine::FileResult& file = log.files.front();
    EXPECT_TRUE(SameContents(source, DestPath(name)));
    EXPECT_EQ(file.outcome, Outcome::OutcomeCopy);
    // Even an empty source ends its copy loop at the end of the source.
    EXPECT_EQ(file.loop_end, CopyLoopEnd::kEndOfSource);
    EXPECT_TRUE(file.complete);
    EXPECT_EQ(file.FileTotalBytes, size);
    // The position ends at the total, so nothing beyond the source's length was written.
    EXPECT_EQ(file.FilePosition, size);
    EXPECT_FALSE(file.error.has_value());
    EXPECT_TRUE(log.messages.empty());
    EXPECT_TRUE(log.jobs_ended.front().finished);
  }
}

TEST_F(CopyTest, ContinuesADestinationThatHoldsAPrefix) {
  struct Case {
    std::int64_t size;
    std::int64_t present;
  };
  // size is two transfers and 300 bytes. The destination then holds from one byte short of the
  // source down to nothing, and the last case is a one-byte source over an empty destination.
  const std::int64_t size = 2 * kTransferBytes + 300;
  for (const Case c :
       {Case{size, size - 1}, Case{size, kTransferBytes + 1}, Case{size, kTransferBytes},
        Case{size, 65536}, Case{size, 100}, Case{size, 1}, Case{size, 0}, Case{1, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, " << c.present << " present");
    const std::string source = MakeSource("a.bin", c.size);
    // Written with seed 7. The case only holds when these bytes begin the source, since the copy
    // must resume at c.present.
    WriteFile(DestPath("a.bin"), RandomBytes(c.present, 7));
    const JobLog log = Run(Job({source}));
    ASSERT_EQ(log.pairs.size(), 1u);
    EXPECT_EQ(log.pairs.front().outcome, Outcome::OutcomeCopy);
    EXPECT_EQ(log.pairs.front().FilePresentBytes, c.present);
    // The copy resumes exactly where the destination ends: the bytes present are neither read nor
    // compared again here.
    EXPECT_EQ(log.pairs.front().ResumeOffset, c.present);
    EXPECT_EQ(log.pairs.front().FileTotalBytes, c.size);
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_TRUE(log.files.front().complete);
    EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
    EXPECT_TRUE(log.messages.empty());
    std::filesystem::remove(DestPath("a.bin"));
  }
}

// A destination that is already there is continued only when it may be the beginning of its
// source; otherwise it is reported and not touched. Without verification a shorter destination is
// trusted: its own bytes are kept and the source's later bytes appended.
TEST_F(CopyTest, ExistingDestinationsAreContinuedOnlyWhenTheyMayBeAPrefix) {
  const std::string source_bytes = RandomBytes(200'000, 7);
  const std::string source = SourcePath("a.bin");
  WriteFile(source, source_bytes);
  // Takes its bytes by value and flips the lowest bit of one byte, so source_bytes itself is left
  // untouched.
  auto flipped = [](std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
  };
  const std::string head_differs = flipped(source_bytes, 5);
  // Past the head, inside the last 64 KiB that the destination holds.
  const std::string torn_end = flipped(source_bytes.substr(0, 150'000), 149'000);
  struct Case {
    const char* what;
    std::string dest_bytes;
    bool verify;
    Outcome outcome;
    bool complete;
    std::string result;  // the destination afterwards
  };
  // With verification a shorter destination is continued only if it is truly a prefix; without it,
  // its bytes are kept and the source's later bytes appended. A larger destination is never cut.
  const Case cases[] = {
      {"equal", source_bytes, true, Outcome::OutcomeAlreadyComplete, true, source_bytes},
      {"equal, without verification", source_bytes, false, Outcome::OutcomeAlreadyComplete, true,
       source_bytes},
      {"empty", "", true, Outcome::OutcomeCopy, true, source_bytes},
      {"larger", source_bytes + "x", true, Outcome::OutcomeSourceShorter, false,
       source_bytes + "x"},
      {"same size, other head", head_differs, true, Outcome::OutcomeHeadMismatch, false,
       head_differs},
      {"same size, other head, without verification", head_differs, false,
       Outcome::OutcomeHeadMismatch, false, head_differs},
      {"shorter, other head", head_differs.substr(0, 1000), true, Outcome::OutcomeHeadMismatch,
       false, head_differs.substr(0, 1000)},
      {"shorter than the head, other bytes", flipped(source_bytes.substr(0, 50), 49), true,
       Outcome::OutcomeHeadMismatch, false, flipped(source_bytes.substr(0, 50), 49)},
      {"shorter, torn in its last block", torn_end, true, Outcome::OutcomeHeadMismatch, false,
       torn_end},
      {"shorter than the head, a prefix", source_bytes.substr(0, 127), true, Outcome::OutcomeCopy,
       true, source_bytes},
      {"shorter, other head, without verification", head_differs.substr(0, 1000), false,
       Outcome::OutcomeCopy, true, head_differs.substr(0, 1000) + source_bytes.substr(1000)},
      {"shorter, torn, without verification", torn_end, false, Outcome::OutcomeCopy, true,
       torn_end + source_bytes.substr(150'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(DestPath("a.bin"), c.dest_bytes);
    const JobLog log = Run(Job({source}, c.verify));
    ASSERT_EQ(log.files.size(), 1u);
    const engine::FileResult& file = log.files.front();
    EXPECT_EQ(file.outcome, c.outcome);
    EXPECT_EQ(file.complete, c.complete);
    EXPECT_EQ(file.loop_end,
              c.outcome == Outcome::OutcomeCopy ? CopyLoopEnd::kEndOfSource : CopyLoopEnd::kNotRun);
    EXPECT_FALSE(file.error.has_value());
    EXPECT_EQ(ReadFile(DestPath("a.bin")), c.result);
    // Every file that was not copied is explained to the user, one message each.
    ASSERT_EQ(log.messages.size(), c.outcome == Outcome::OutcomeCopy ? 0u : 1u);
    if (!log.messages.empty()) {
      EXPECT_EQ(log.messages.front().outcome, c.outcome);
    }
  }
}

// Unlike a larger source over an empty destination, which is copied, two empty files already
// coincide. They still get one message.
TEST_F(CopyTest, TwoEmptyFilesCoincide) {
  const std::string source = MakeSource("empty", 0);
  WriteFile(DestPath("empty"), "");
  const JobLog log = Run(Job({source}));
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().outcome, Outcome::OutcomeAlreadyComplete);
  EXPECT_TRUE(log.files.front().complete);
  EXPECT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(FileSize(DestPath("empty")), 0);
}

TEST_F(CopyTest, SixtyFourBitSizesAndOffsets) {
  // A sparse source of 4 GiB and 2 MiB whose last 2 MiB hold data; the destination holds all but
  // its last MiB.
  constexpr std::int64_t kSize = (std::int64_t{4} << 30) + (2 << 20);
  // kSize is 4'294'967'296 + 2'097'152 = 4'297'064'448, and kPresent is 4'296'015'872. Both exceed
  // a 32-bit offset.
  constexpr std::int64_t kPresent = kSize - (1 << 20);
  const std::string tail = RandomBytes(2 << 20, 3);
  const std::string source = SourcePath("big.bin");
  const std::string dest = DestPath("big.bin");
  WriteFile(source, "");
  // Extending the empty file puts the tail at kSize - 2 MiB. The destination receives only the
  // first MiB of the tail, so it ends at kPresent.
  std::filesystem::resize_file(source, kSize - (2 << 20));
  AppendFile(source, tail);
  WriteFile(dest, "");
  std::filesystem::resize_file(dest, kSize - (2 << 20));
  AppendFile(dest, tail.substr(0, 1 << 20));
  ASSERT_EQ(FileSize(dest), kPresent);

  // Continued unchecked: comparing 4 GiB of holes would only make the test slow.
  engine::JobDescription job = Job({source});
  job.verify = false;
  const JobLog log = Run(job);
  ASSERT_EQ(log.jobs_begun.size(), 1u);
  EXPECT_EQ(log.jobs_begun.front().JobTotalBytes, kSize);
  ASSERT_EQ(log.pairs.size(), 1u);
  EXPECT_EQ(log.pairs.front().ResumeOffset, kPresent);
  EXPECT_EQ(log.pairs.front().FileTotalBytes, kSize);
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_TRUE(log.files.front().complete);
  EXPECT_EQ(log.files.front().FilePosition, kSize);
  EXPECT_EQ(FileSize(dest), kSize);
  // The last 2 MiB must be the tail: the first MiB was already there, the second was copied from
  // ResumeOffset.
  EXPECT_EQ(ReadTail(dest, 2 << 20), tail);
}

// Each item is judged from its own history: what an earlier item went through never makes a
// later one complete or not complete.
TEST_F(CopyTest, AJobOfSeveralFilesGoesThroughEveryItemAndJudgesEachOnItsOwn) {
  // The five items are a new file, a source that does not exist, an equal destination, a
  // destination of other bytes, and one holding the first 1000 bytes of its source.
  const std::string one = MakeSource("one.bin", 70'000, 1);
  const std::string missing = SourcePath("missing.bin");
  const std::string same = MakeSource("same.bin", 5'000, 3);
  WriteFile(DestPath("same.bin"), ReadFile(same));
  const std::string other = MakeSource("other.bin", 5'000, 4);
  WriteFile(DestPath("other.bin"), RandomBytes(100, 5));
  const std::string last = MakeSource("last.bin", kTransferBytes + 10, 6);
  WriteFile(DestPath("last.bin"), ReadFile(last).substr(0, 1000));

  const JobLog log = Run(Job({one, missing, same, other, last}));
  ASSERT_EQ(log.jobs_begun.size(), 1u);
  const engine::JobBegin& begin = log.jobs_begun.front();
  EXPECT_EQ(begin.item_count, 5);
  // The missing source adds nothing to the total. Present bytes come only from the three
  // destinations that exist: 5'000 + 100 + 1000.
  EXPECT_EQ(begin.JobTotalBytes, 70'000 + 5'000 + 5'000 + kTransferBytes + 10);
  EXPECT_EQ(begin.JobPresentBytes, 5'000 + 100 + 1000);

  struct Expected {
    std::string source;
    Outcome outcome;
    bool complete;
  };
  const std::vector<Expected> expected = {
      {one, Outcome::OutcomeCopy, true},
      {missing, Outcome::OutcomeSourceOpenError, false},
      {same, Outcome::OutcomeAlreadyComplete, true},
      {other, Outcome::OutcomeHeadMismatch, false},
      {last, Outcome::OutcomeCopy, true},
  };
  ASSERT_EQ(log.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].source);
    EXPECT_EQ(log.files[i].source, expected[i].source);
    EXPECT_EQ(log.files[i].destination,
              DestPath(std::filesystem::path(expected[i].source).filename().string()));
    EXPECT_EQ(log.files[i].outcome, expected[i].outcome);
    EXPECT_EQ(log.files[i].complete, expected[i].complete);
  }
  EXPECT_TRUE(SameContents(one, DestPath("one.bin")));
  EXPECT_TRUE(SameContents(last, DestPath("last.bin")));
  EXPECT_FALSE(std::filesystem::exists(DestPath("missing.bin")));
  // The destination that differs is left with its own 100 bytes.
  EXPECT_EQ(ReadFile(DestPath("other.bin")), RandomBytes(100, 5));
  const engine::JobResult& end = log.jobs_ended.front();
  EXPECT_TRUE(end.finished);
  // Three items are complete (one, same and last), yet the job counts all five as ended and still
  // finishes.
  EXPECT_EQ(end.items_complete, 3);
  EXPECT_EQ(end.items_ended, 5);
}

}  // namespace
}  // namespace tarnbeck::testing
