// Copying and continuing real files: byte-exact results, and the decisions taken for a
// destination that already exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/job_state.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::Outcome;

class CopyTest : public EngineTest {};

TEST_F(CopyTest, NewDestinationsAreByteExactAcrossBlockEdges) {
  for (const std::int64_t size : {0, 1, 127, 128, 65535, 65536, 65537, 3 * 65536 + 5}) {
    SCOPED_TRACE(size);
    const std::string name = "f" + std::to_string(size);
    const std::string source = MakeSource(name, size, static_cast<std::uint32_t>(size) + 1);
    SetSingleSource(source);
    RunJob();
    EXPECT_TRUE(SameContents(source, DestPath(name)));
    EXPECT_TRUE(job.FileComplete);
    EXPECT_EQ(form.Pn_File.Text(), "Copied");
    EXPECT_EQ(form.Pn_File.Background(), model::Colour(model::kGreen));
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(CopyTest, ContinuesADestinationThatHoldsAPrefix) {
  struct Case {
    std::int64_t size;
    std::int64_t present;
  };
  for (const Case c : {Case{200'000, 199'999}, Case{200'000, 100'000}, Case{200'000, 65536},
                       Case{200'000, 100}, Case{200'000, 0}, Case{1, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, " << c.present << " present");
    const std::string source = MakeSource("a.bin", c.size);
    WriteFile(DestPath("a.bin"), RandomBytes(c.present, 7));
    SetSingleSource(source);
    RunJob();
    EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
    EXPECT_EQ(job.ResumeOffset, c.present);
    EXPECT_EQ(job.FileOutcome, Outcome::OutcomeCopy);
    EXPECT_TRUE(job.FileComplete);
    std::filesystem::remove(DestPath("a.bin"));
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(CopyTest, WithoutVerifyTheDestinationIsAppendedToAndNeverRewritten) {
  const std::string source = MakeSource("a.bin", 300'000);
  const std::string foreign = RandomBytes(1000, 99);  // not the source's bytes
  WriteFile(DestPath("a.bin"), foreign);
  form.CB_VerifyFiles.SetTicked(false);
  SetSingleSource(source);
  RunJob();
  const std::string result = ReadFile(DestPath("a.bin"));
  ASSERT_EQ(result.size(), 300'000u);
  EXPECT_EQ(result.substr(0, 1000), foreign);
  EXPECT_EQ(result.substr(1000), ReadFile(source).substr(1000));
}

TEST_F(CopyTest, ExistingDestinationsThatMustNotBeContinuedAreReportedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string dest_bytes;
    std::string expected_message;  // with SRC and DEST for the paths
  };
  const std::string source_bytes = RandomBytes(200'000, 7);
  std::string late_difference = source_bytes.substr(0, 150'000);
  late_difference[149'000] ^= 1;  // inside the last block, far past the head
  std::string head_difference = source_bytes;
  head_difference[5] ^= 1;
  std::string short_difference = source_bytes.substr(0, 50);
  short_difference[49] ^= 1;
  const Case cases[] = {
      {"equal", source_bytes, "Files SRC\rand DEST\rcompletely coincide"},
      {"larger", source_bytes + "x", "File SRC\ris less than DEST"},
      {"same size, other head", head_difference,
       "Files SRC\rand DEST\rdo not coincide on kept in repair"},
      {"shorter, other head", head_difference.substr(0, 1000),
       "Files SRC\rand DEST\rdo not coincide on kept in repair"},
      {"shorter than the head, other bytes", short_difference,
       "Files SRC\rand DEST\rdo not coincide on kept in repair"},
      {"shorter, torn in its last block", late_difference,
       "Files SRC\rand DEST\rdo not coincide on kept in repair"},
  };
  const std::string source = source_folder + "/a.bin";
  WriteFile(source, source_bytes);
  SetSingleSource(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(DestPath("a.bin"), c.dest_bytes);
    const std::size_t shown = dialogs.Messages().size();
    RunJob();
    EXPECT_EQ(ReadFile(DestPath("a.bin")), c.dest_bytes) << "the destination was touched";
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    const ShownMessage message = dialogs.Messages().back();
    std::string expected = c.expected_message;
    expected.replace(expected.find("SRC"), 3, source);
    expected.replace(expected.find("DEST"), 4, DestPath("a.bin"));
    EXPECT_EQ(message.text, expected);
    EXPECT_EQ(message.kind, model::MessageKind::kOwnedOk);
    EXPECT_EQ(message.title, "Tarnbeck");
    EXPECT_EQ(form.Pn_File.Text(), "Not copied");
    EXPECT_EQ(form.Pn_File.Background(), model::Colour(model::kRed));
  }
}

TEST_F(CopyTest, TwoEmptyFilesCoincide) {
  const std::string source = MakeSource("empty", 0);
  WriteFile(DestPath("empty"), "");
  SetSingleSource(source);
  RunJob();
  EXPECT_EQ(job.FileOutcome, Outcome::OutcomeAlreadyComplete);
  EXPECT_TRUE(job.FileComplete);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("completely coincide"), std::string::npos);
}

TEST_F(CopyTest, ADestinationShorterThanTheHeadThatMatchesIsContinuedWithVerify) {
  const std::string source = MakeSource("a.bin", 5000);
  for (const std::int64_t present : {0, 1, 127}) {
    SCOPED_TRACE(present);
    WriteFile(DestPath("a.bin"), ReadFile(source).substr(0, static_cast<std::size_t>(present)));
    SetSingleSource(source);
    RunJob();
    EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(CopyTest, SixtyFourBitSizesAndOffsets) {
  // A sparse source of 4 GiB and 2 MiB whose last 2 MiB hold data; the destination holds all but
  // its last MiB.
  constexpr std::int64_t kSize = (std::int64_t{4} << 30) + (2 << 20);
  constexpr std::int64_t kPresent = kSize - (1 << 20);
  const std::string tail = RandomBytes(2 << 20, 3);
  const std::string source = source_folder + "/big.bin";
  const std::string dest = DestPath("big.bin");
  WriteFile(source, "");
  std::filesystem::resize_file(source, kSize - (2 << 20));
  AppendFile(source, tail);
  WriteFile(dest, "");
  std::filesystem::resize_file(dest, kSize - (2 << 20));
  AppendFile(dest, tail.substr(0, 1 << 20));
  ASSERT_EQ(FileSize(dest), kPresent);

  SetSingleSource(source);
  RunJob();
  EXPECT_EQ(job.ResumeOffset, kPresent);
  EXPECT_EQ(FileSize(dest), kSize);
  EXPECT_EQ(ReadTail(dest, 2 << 20), tail);
  EXPECT_TRUE(job.FileComplete);
  EXPECT_EQ(form.PB_Job.Maximum(), kSize);
  EXPECT_EQ(form.V_TotalSize.Text(), "4098.0 Mb");
}

}  // namespace
}  // namespace tarnbeck::testing
