// The progress figures: when a refresh is due, the formulas of a refresh as the user reads them,
// and the job's statistics thread at work under a clock that moves only when the test moves it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/copy_engine.h"
#include "engine/display_format.h"
#include "engine/progress.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::engine {
namespace {

constexpr std::int64_t kMiB = 1 << 20;

TEST(StatisticsTest, ARefreshComesOnceASecondHasPassed) {
  struct Case {
    std::int64_t elapsed_ms;
    std::int64_t sample_time_ms;
    bool due;
  };
  for (const Case c : {Case{0, 0, false}, Case{999, 0, false}, Case{1000, 0, true},
                       Case{2599, 1600, false}, Case{2600, 1600, true}}) {
    SCOPED_TRACE(::testing::Message() << c.elapsed_ms << " since " << c.sample_time_ms);
    EXPECT_EQ(RefreshDue(c.elapsed_ms, c.sample_time_ms), c.due);
  }
}

void ExpectTexts(const FigureTexts& texts, const FigureTexts& expected) {
  EXPECT_EQ(texts.elapsed, expected.elapsed);
  EXPECT_EQ(texts.expected, expected.expected);
  EXPECT_EQ(texts.current_speed, expected.current_speed);
  EXPECT_EQ(texts.average_speed, expected.average_speed);
  EXPECT_EQ(texts.total, expected.total);
  EXPECT_EQ(texts.copied, expected.copied);
}

TEST(StatisticsTest, RefreshFormulas) {
  struct Case {
    const char* what;
    RefreshInput in;
    FigureTexts texts;
    double expected_ms;
  };
  const Case cases[] = {
      {"a resumed file, 512 KiB of 2 MiB copied in 2 s",
       {.elapsed_ms = 2000,
        .bar_position = kMiB + kMiB / 2,
        .start_bytes = kMiB,
        .bytes_to_copy = 2 * kMiB,
        .expected_ms = 0,
        .done = kMiB + kMiB / 2,
        .done_at_sample = 0,
        .sample_time_ms = 0,
        .total = 3 * kMiB},
       // The first current speed counts the bytes present at the start; the average does not.
       {"0:00:02", "0:00:08", "768 kbps", "256 kbps", "  3.0 Mb", "  1.5 Mb"},
       8000},
      {"a later refresh, 1 MiB more in 1 s",
       {.elapsed_ms = 3000,
        .bar_position = 2 * kMiB + kMiB / 2,
        .start_bytes = kMiB,
        .bytes_to_copy = 2 * kMiB,
        .expected_ms = 8000,
        .done = 2 * kMiB + kMiB / 2,
        .done_at_sample = kMiB + kMiB / 2,
        .sample_time_ms = 2000,
        .total = 3 * kMiB},
       {"0:00:03", "0:00:04", "1024 kbps", "512 kbps", "  3.0 Mb", "  2.5 Mb"},
       4000},
      {"nothing copied yet: the projection is kept",
       {.elapsed_ms = 1000,
        .bar_position = 0,
        .start_bytes = 0,
        .bytes_to_copy = 100,
        .expected_ms = 12'345,
        .done = 0,
        .done_at_sample = 0,
        .sample_time_ms = 0,
        .total = 100},
       {"0:00:01", "0:00:12", "0 kbps", "0 kbps", "100.0 b", "  0.0 b"},
       12'345},
      {"a job whose present files are not opened yet: no negative texts",
       {.elapsed_ms = 4000,
        .bar_position = 10 * kMiB,
        .start_bytes = 30 * kMiB,
        .bytes_to_copy = 70 * kMiB,
        .expected_ms = 500,
        .done = 10 * kMiB,
        .done_at_sample = 20 * kMiB,
        .sample_time_ms = 3000,
        .total = 100 * kMiB},
       {"0:00:04", "0:00:00", "0 kbps", "0 kbps", "100.0 Mb", " 10.0 Mb"},
       500},
      {"an empty interval: speeds that are not numbers show as 0",
       {.elapsed_ms = 0,
        .bar_position = 0,
        .start_bytes = 0,
        .bytes_to_copy = 100,
        .expected_ms = 0,
        .done = 0,
        .done_at_sample = 0,
        .sample_time_ms = 0,
        .total = 100},
       {"0:00:00", "0:00:00", "0 kbps", "0 kbps", "100.0 b", "  0.0 b"},
       0},
      {"a projection beyond what the fields hold",
       {.elapsed_ms = 3'600'000,
        .bar_position = 1,
        .start_bytes = 0,
        .bytes_to_copy = std::int64_t{1} << 40,
        .expected_ms = 0,
        .done = 1,
        .done_at_sample = 0,
        .sample_time_ms = 0,
        .total = std::int64_t{1} << 40},
       {"1:00:00", "65534:59:59", "0 kbps", "0 kbps", "1048576.0 Mb", "  1.0 b"},
       3'600'000.0 * static_cast<double>(std::int64_t{1} << 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RefreshFigures figures = ComputeRefresh(c.in);
    ExpectTexts(FormatFigures(figures, '.'), c.texts);
    EXPECT_DOUBLE_EQ(figures.expected_ms, c.expected_ms);
    EXPECT_EQ(figures.elapsed_ms, c.in.elapsed_ms);
    EXPECT_EQ(figures.total, c.in.total);
    EXPECT_EQ(figures.done, c.in.done);
    EXPECT_EQ(figures.sample_time_ms, c.in.elapsed_ms);
    EXPECT_EQ(figures.done_at_sample, c.in.done);
  }
  EXPECT_EQ(FormatFigures(ComputeRefresh(cases[0].in), ',').copied, "  1,5 Mb");
}

// A clock that moves only when the test moves it.
class ManualClock final : public platform::Clock {
 public:
  std::int64_t NowMs() const override { return now; }
  std::atomic<std::int64_t> now{0};
};

class StatisticsThreadTest : public testing::EngineTest {
 protected:
  StatisticsThreadTest() { clock = &manual_clock; }
  // The job ends while the clock it reads is still there.
  ~StatisticsThreadTest() override {
    gate.Release();
    engine.RequestStop();
    EXPECT_TRUE(WaitForEnd()) << "a job did not end";
  }
  ManualClock manual_clock;
};

// The statistics thread shows the counters at every pass and refreshes the figures only once a
// second has passed: those of the file in a job of one file, those of the job otherwise.
TEST_F(StatisticsThreadTest, FiguresRefreshOnceASecondFromTheFileOrTheJob) {
  struct File {
    std::string name;
    std::int64_t size;
    std::int64_t present;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::int64_t hold_at_block;
    int item;                 // the item under way at the hold
    std::int64_t position;    // its position there
    std::int64_t job_copied;  // the job's bytes in place there
    FigureTexts texts;        // after one second
    double expected_ms;
  };
  const Case cases[] = {
      {"one file: 2 MiB of 4 MiB in a second",
       {{"a.bin", 4 * kMiB, 0}},
       2,
       1,
       2 * kMiB,
       2 * kMiB,
       {"0:00:01", "0:00:02", "2048 kbps", "2048 kbps", "  4.0 Mb", "  2.0 Mb"},
       2000},
      {"two files: 4 MiB of 5 MiB in place, 1 MiB of them there before",
       // The first file moves in two blocks (its bytes, then its end); the second starts at 1 MiB.
       {{"a.bin", kMiB, 0}, {"b.bin", 4 * kMiB, kMiB}},
       4,
       2,
       3 * kMiB,
       4 * kMiB,
       {"0:00:01", "0:00:01", "4096 kbps", "3072 kbps", "  5.0 Mb", "  4.0 Mb"},
       1000.0 * 4 / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manual_clock.now = 0;
    recorder.Clear();
    std::vector<std::string> sources;
    for (const File& f : c.files) {
      sources.push_back(MakeSource(f.name, f.size));
      testing::WriteFile(
          DestPath(f.name),
          testing::ReadFile(sources.back()).substr(0, static_cast<std::size_t>(f.present)));
    }
    HoldAtBlock(c.hold_at_block);
    ASSERT_EQ(Start(Job(sources)), StartResult::kStarted);
    ASSERT_TRUE(gate.WaitForArrival());

    // Passes show the counters; no refresh before a second has passed.
    auto at_hold = [&c](const ProgressSnapshot& p) {
      return p.item == c.item && p.FilePosition == c.position;
    };
    ASSERT_TRUE(recorder.WaitUntil([&](const testing::JobLog& log) {
      return !log.progress.empty() && at_hold(log.progress.back());
    }));
    ProgressSnapshot seen = recorder.Log().progress.back();
    EXPECT_TRUE(seen.running);
    EXPECT_EQ(seen.item_count, static_cast<int>(c.files.size()));
    EXPECT_EQ(seen.JobCopiedBytes, c.job_copied);
    EXPECT_EQ(seen.refreshes, 0u);

    manual_clock.now = 1000;
    ASSERT_TRUE(recorder.WaitUntil(
        [](const testing::JobLog& log) { return log.progress.back().refreshes > 0; }));
    seen = recorder.Log().progress.back();
    EXPECT_EQ(seen.refreshes, 1u);
    EXPECT_EQ(seen.figures.elapsed_ms, 1000);
    EXPECT_DOUBLE_EQ(seen.figures.expected_ms, c.expected_ms);
    ExpectTexts(FormatFigures(seen.figures, '.'), c.texts);

    // The clock stands still: the passes go on, the figures stay.
    const std::size_t passes = recorder.Log().progress.size();
    ASSERT_TRUE(recorder.WaitUntil(
        [passes](const testing::JobLog& log) { return log.progress.size() >= passes + 3; }));
    EXPECT_EQ(recorder.Log().progress.back().refreshes, 1u);
    EXPECT_EQ(engine.Progress().refreshes, 1u);

    gate.Release();
    ASSERT_TRUE(WaitForEnd());
    testing::ExpectKeepsTheEventContract(recorder.Log());
    for (const std::string& source : sources) {
      EXPECT_TRUE(testing::SameContents(
          source, DestPath(source.substr(source.rfind(platform::kPathSeparator) + 1))));
    }
  }
}

}  // namespace
}  // namespace tarnbeck::engine
