#include "engine/statistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace tarnbeck::engine {
namespace {

constexpr std::int64_t kMiB = 1 << 20;

TEST(StatisticsTest, ARefreshComesOnceASecondHasPassed) {
  EXPECT_FALSE(RefreshDue(0, 0));
  EXPECT_FALSE(RefreshDue(999, 0));
  EXPECT_TRUE(RefreshDue(1000, 0));
  EXPECT_FALSE(RefreshDue(2599, 1600));
  EXPECT_TRUE(RefreshDue(2600, 1600));
}

TEST(StatisticsTest, RefreshFormulas) {
  struct Case {
    const char* what;
    RefreshInput in;
    std::string elapsed, expected, current_speed, average_speed, total, copied;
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
       "0:00:02",
       "0:00:08",
       "768 kbps",
       "256 kbps",
       "  3.0 Mb",
       "  1.5 Mb",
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
       "0:00:03",
       "0:00:04",
       "1024 kbps",
       "512 kbps",
       "  3.0 Mb",
       "  2.5 Mb",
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
       "0:00:01",
       "0:00:12",
       "0 kbps",
       "0 kbps",
       "100.0 b",
       "  0.0 b",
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
       "0:00:04",
       "0:00:00",
       "0 kbps",
       "0 kbps",
       "100.0 Mb",
       " 10.0 Mb",
       500},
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
       "1:00:00",
       "65534:59:59",
       "0 kbps",
       "0 kbps",
       "1048576.0 Mb",
       "  1.0 b",
       3'600'000.0 * static_cast<double>(std::int64_t{1} << 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RefreshOutput out = Refresh(c.in, '.');
    EXPECT_EQ(out.elapsed, c.elapsed);
    EXPECT_EQ(out.expected, c.expected);
    EXPECT_EQ(out.current_speed, c.current_speed);
    EXPECT_EQ(out.average_speed, c.average_speed);
    EXPECT_EQ(out.total, c.total);
    EXPECT_EQ(out.copied, c.copied);
    EXPECT_DOUBLE_EQ(out.expected_ms, c.expected_ms);
    EXPECT_EQ(out.sample_time_ms, c.in.elapsed_ms);
    EXPECT_EQ(out.done_at_sample, c.in.done);
  }
}

// A clock that moves only when the test moves it.
class ManualClock final : public platform::Clock {
 public:
  std::int64_t NowMs() const override { return now; }
  std::atomic<std::int64_t> now{0};
};

// Wakes a waiting test on every change of the window model.
class ChangeWaiter final : public model::ModelObserver {
 public:
  void ControlChanged(const model::Control&) override { Wake(); }
  void WindowChanged() override { Wake(); }
  bool WaitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), done);
  }

 private:
  void Wake() {
    { std::lock_guard lock(mu_); }
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
};

class StatisticsThreadTest : public testing::EngineTest {
 protected:
  ManualClock clock;
  JobContext ctx_with_clock{
      .form = form, .job = job, .texts = texts, .fs = fs, .clock = clock, .sound = sound};
};

TEST_F(StatisticsThreadTest, PassesShowTheCountersAndRefreshOnlyOnceASecondHasPassed) {
  ChangeWaiter waiter;
  form.SetObserver(&waiter);
  job.SetSourceList(source_folder + "/a.bin", 1);
  job.CopyRunning = true;
  job.FileTotalBytes = 4 * kMiB;
  job.FilePosition = kMiB;
  job.FileRemainingBytes = 4 * kMiB;
  job.JobTotalBytes = 0;
  form.PB_File.SetMaximum(4 * kMiB);

  StartStatisticsThread(ctx_with_clock);
  EXPECT_TRUE(waiter.WaitUntil(
      [&] { return form.V_FilePercent.Text() == "25%" && form.V_JobPercent.Text() == "???"; }));
  EXPECT_EQ(form.PB_File.Position(), kMiB);

  job.FilePosition = 2 * kMiB;
  EXPECT_TRUE(waiter.WaitUntil([&] { return form.V_FilePercent.Text() == "50%"; }));
  EXPECT_EQ(form.V_El_Time.Text(), "") << "a refresh before a second had passed";

  clock.now = 1000;
  EXPECT_TRUE(waiter.WaitUntil([&] { return form.V_El_Time.Text() == "0:00:01"; }));
  EXPECT_TRUE(waiter.WaitUntil([&] { return form.V_IsCopied.Text() == "  2.0 Mb"; }));
  EXPECT_EQ(form.V_Es_Time.Text(), "0:00:02");
  EXPECT_EQ(form.V_TotalSize.Text(), "  4.0 Mb");

  StopStatisticsThread(ctx_with_clock);
  EXPECT_FALSE(job.StatisticsThread.joinable());
  form.SetObserver(nullptr);
}

}  // namespace
}  // namespace tarnbeck::engine
