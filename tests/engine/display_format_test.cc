#include "engine/display_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnbeck::engine {
namespace {

TEST(DisplayFormatTest, ByteCounts) {
  struct Case {
    double bytes;
    std::string text;
  };
  // The number sits right-aligned in five characters before the unit. The unit is picked before
  // rounding: 1048575 / 1024 = 1023.999 shows as 1024.0 kb, not 1.0 Mb. Mb is the largest unit, so
  // 4398046511104 bytes shows 4194304.0 Mb, and 5e9 / 1048576 = 4768.37 shows 4768.4 Mb.
  const Case cases[] = {
      {0, "  0.0 b"},         {1023, "1023.0 b"},
      {1024, "  1.0 kb"},     {1280, "  1.3 kb"},
      {1048575, "1024.0 kb"}, {1048576, "  1.0 Mb"},
      {5e9, "4768.4 Mb"},     {1177, "  1.1 kb"},
      {1996.8, "  2.0 kb"},   {4398046511104.0, "4194304.0 Mb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatByteCount(c.bytes, '.'), c.text);
  }
  EXPECT_EQ(FormatByteCount(1280, ','), "  1,3 kb");
}

TEST(DisplayFormatTest, Durations) {
  struct Case {
    double ms;
    std::string text;
  };
  // Milliseconds are cut off rather than rounded, so 999 shows 0:00:00. Hours go past 24
  // unbounded: 90'061'001 ms is 25 h, 1 min, 1 s and 1 ms.
  const Case cases[] = {
      {0, "0:00:00"},           {999, "0:00:00"},         {59'999, "0:00:59"},
      {60'000, "0:01:00"},      {3'600'000, "1:00:00"},   {3'723'456, "1:02:03"},
      {36'000'000, "10:00:00"}, {90'061'001, "25:01:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(FormatDuration(SplitDuration(c.ms)), c.text);
  }
}

TEST(DisplayFormatTest, SplittingAndJoiningRoundTrips) {
  for (const double ms :
       {0.0, 1.0, 999.9, 59'999.0, 3'723'456.0, 86'399'999.0, 65535.0 * 3'600'000 - 1}) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(TimePartsToMs(SplitDuration(ms)), static_cast<std::int64_t>(ms));
  }
  EXPECT_EQ(SplitDuration(3'723'456), (TimeParts{1, 2, 3, 456}));
}

TEST(DisplayFormatTest, PercentagesAndSpeedsRoundHalfToEven) {
  EXPECT_EQ(PercentText(1, 200), "0%");
  EXPECT_EQ(PercentText(3, 200), "2%");  // 1.5
  EXPECT_EQ(PercentText(5, 200), "2%");  // 2.5
  EXPECT_EQ(PercentText(199, 200), "100%");
  EXPECT_EQ(PercentText(0, 0), "???");
  EXPECT_EQ(PercentText(5, -1), "???");
  EXPECT_EQ(SpeedText(2.5), "2 kbps");
  EXPECT_EQ(SpeedText(3.5), "4 kbps");
  EXPECT_EQ(SpeedText(-0.4), "0 kbps");
  EXPECT_EQ(SpeedText(123456.7), "123457 kbps");
}

}  // namespace
}  // namespace tarnbeck::engine
