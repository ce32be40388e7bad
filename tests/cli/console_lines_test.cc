// The lines tarnbeck-cli builds from what the engine reports: the live progress line from a
// progress snapshot, and the line of an ended file from its result.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "cli/console.h"
#include "engine/job_events.h"
#include "engine/progress.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::Outcome;

// 1 MiB = 1,048,576 bytes.
constexpr std::int64_t kMiB = 1 << 20;

// One case: a snapshot, the decimal separator to show, and the exact line expected.
struct ProgressRow {
  const char* name;
  engine::ProgressSnapshot progress;
  char decimal_separator;
  std::string line;
};

// A running snapshot of a single item. `refreshes` is 0 in the rows whose figures must still show
// as dashes, even when `figures` is filled in.
engine::ProgressSnapshot Snapshot(std::int64_t file_position, std::int64_t file_total,
                                  std::int64_t job_copied, std::int64_t job_total,
                                  std::uint64_t refreshes, engine::RefreshFigures figures) {
  engine::ProgressSnapshot s;
  s.running = true;
  s.item = 1;
  s.item_count = 1;
  s.FilePosition = file_position;
  s.FileTotalBytes = file_total;
  s.JobCopiedBytes = job_copied;
  s.JobTotalBytes = job_total;
  s.refreshes = refreshes;
  s.figures = figures;
  return s;
}

// A snapshot 50% through the file and 75% through the job, waiting for a device, with no refreshes
// and default figures.
engine::ProgressSnapshot Waiting(engine::Waiting waiting) {
  engine::ProgressSnapshot s;
  s.running = true;
  s.item = 1;
  s.item_count = 1;
  s.FilePosition = kMiB / 2;
  s.FileTotalBytes = kMiB;
  s.JobCopiedBytes = 3 * kMiB;
  s.JobTotalBytes = 4 * kMiB;
  s.waiting = waiting;
  return s;
}

// Traced in the Refreshed row: done and total of 3 and 4 MiB show as "3.0 Mb of 4.0 Mb", and a
// current speed of 1536.4 shows as "1536 kbps".
const engine::RefreshFigures kFigures{
    .elapsed_ms = 3'723'456,   // 1:02:03
    .expected_ms = 4'000'000,  // 1:06:40
    .current_speed = 1536.4,
    .average_speed = 99,  // not shown
    .total = 4 * kMiB,
    .done = 3 * kMiB,
};

TEST(CliProgressLineTest, ShowsPercentagesAlwaysAndTheFiguresOnceRefreshed) {
  const ProgressRow rows[] = {
      {"NothingMeasuredYet", Snapshot(0, 0, 0, 0, 0, {}), '.',
       "file ??? | job ??? | - of - | - | - of -"},
      {"FiguresNotRefreshedYet", Snapshot(kMiB / 2, kMiB, 3 * kMiB, 4 * kMiB, 0, kFigures), '.',
       "file 50% | job 75% | - of - | - | - of -"},
      {"Refreshed", Snapshot(kMiB / 2, kMiB, 3 * kMiB, 4 * kMiB, 1, kFigures), '.',
       "file 50% | job 75% |   3.0 Mb of   4.0 Mb | 1536 kbps | 1:02:03 of 1:06:40"},
      {"CommaAndAnEmptyInterval",
       Snapshot(1280, 1500, 1280, 3000, 7,
                {.elapsed_ms = 999,
                 .expected_ms = 0,
                 .current_speed = std::numeric_limits<double>::quiet_NaN(),
                 .total = 1500,
                 .done = 1280}),
       ',', "file 85% | job 43% |   1,3 kb of   1,5 kb | 0 kbps | 0:00:00 of 0:00:00"},
      {"WaitingForTheDestination", Waiting(engine::Waiting::kForDestination), '.',
       "file 50% | job 75% | - of - | waiting for the destination to come back | - of -"},
      {"WaitingForTheSource", Waiting(engine::Waiting::kForSource), '.',
       "file 50% | job 75% | - of - | waiting for the source to come back | - of -"},
  };
  for (const ProgressRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's name goes into any failure message, so the failing case is identified.
    EXPECT_EQ(cli::ProgressLine(row.progress, row.decimal_separator), row.line);
  }
}

// One case: the engine's outcome and copy-loop end, the completeness flag, and the expected tail
// of the line.
struct FileRow {
  const char* name;
  Outcome outcome;
  CopyLoopEnd loop_end;
  bool complete;
  std::string line;  // after the source and destination
};

// The prefix follows `complete` alone, while the reason comes from the outcome and the loop end. A
// copy that reached the end of its source but is not complete reads "sizes differ after copying".
// kStopped and kNotRun with OutcomeCopy both read "(stopped)".
TEST(CliFileLineTest, SaysWhetherTheFileIsCompleteAndWhyNot) {
  const FileRow rows[] = {
      {"Copied", Outcome::OutcomeCopy, CopyLoopEnd::kEndOfSource, true, ""},
      {"FoundComplete", Outcome::OutcomeAlreadyComplete, CopyLoopEnd::kNotRun, true,
       " (already complete)"},
      {"SourceGrewWhileCopied", Outcome::OutcomeCopy, CopyLoopEnd::kEndOfSource, false,
       " (sizes differ after copying)"},
      {"DestinationFailed", Outcome::OutcomeCopy, CopyLoopEnd::kDestinationFailed, false,
       " (the destination took no more bytes)"},
      {"SourceFailed", Outcome::OutcomeCopy, CopyLoopEnd::kSourceFailed, false,
       " (the source could not be read)"},
      {"StoppedWhileCopying", Outcome::OutcomeCopy, CopyLoopEnd::kStopped, false, " (stopped)"},
      {"StoppedBeforeOpening", Outcome::OutcomeCopy, CopyLoopEnd::kNotRun, false, " (stopped)"},
      {"LargerDestination", Outcome::OutcomeSourceShorter, CopyLoopEnd::kNotRun, false,
       " (the destination is larger than the source)"},
      {"OtherData", Outcome::OutcomeHeadMismatch, CopyLoopEnd::kNotRun, false,
       " (the destination holds other data)"},
      {"NoSource", Outcome::OutcomeSourceOpenError, CopyLoopEnd::kNotRun, false,
       " (the source cannot be opened)"},
      {"NoDestination", Outcome::OutcomeDestOpenError, CopyLoopEnd::kNotRun, false,
       " (the destination cannot be opened)"},
      {"NoRoom", Outcome::OutcomeNoSpace, CopyLoopEnd::kNotRun, false, " (not enough free space)"},
      {"NameWithCR", Outcome::OutcomeSourceNameHasCR, CopyLoopEnd::kNotRun, false,
       " (the source's name holds a carriage return)"},
  };
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    engine::FileResult result;
    result.source = "/from/a.bin";
    result.destination = "/to/a.bin";
    result.outcome = row.outcome;
    result.loop_end = row.loop_end;
    result.complete = row.complete;
    // Unlike the harness's FileLine, the expected text here has no trailing newline.
    EXPECT_EQ(cli::FileLine(result), std::string(row.complete ? "complete: " : "not complete: ") +
                                         "/from/a.bin -> /to/a.bin" + row.line);
  }
}

// A CR would send the terminal back to the start of the line: names show it as "↵".
TEST(CliFileLineTest, ACRInANameStaysOnTheLine) {
  engine::FileResult result;
  result.source = "/from/a\rb";
  result.destination = "/to/a\rb";
  result.outcome = Outcome::OutcomeSourceNameHasCR;
  // The CR in both the source and the destination must appear as U+21B5.
  EXPECT_EQ(cli::FileLine(result),
            "not complete: /from/a\u21B5b -> /to/a\u21B5b (the source's name "
            "holds a carriage return)");
}

}  // namespace
}  // namespace tarnbeck::testing
