// "Complete" is only said of a destination proven to hold the source's bytes and on the device:
// the engine's record, what it vouches for, the comparisons where it does not, the torn tail a
// crash leaves, a destination shortened under the copy, and the small files made durable together.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/proof_record.h"
#include "platform/file_system.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::kTransferBytes;
using engine::Outcome;
using engine::ProofRecord;
using platform::ErrorKind;

constexpr std::int64_t kMiB = 1 << 20;

// The record the engine keeps on a destination, or nullopt.
std::optional<ProofRecord> RecordOf(const std::string& path) {
  auto file = platform::SystemFileSystem().OpenSource(path);
  if (!file.ok()) return std::nullopt;
  auto text = file.value()->ReadRecord();
  if (!text.ok() || !text.value()) return std::nullopt;
  return engine::ParseRecord(*text.value());
}

std::string WithByteChanged(std::string bytes, std::int64_t at) {
  bytes[static_cast<std::size_t>(at)] = static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ 1);
  return bytes;
}

TEST(ProofRecordTest, ARecordReadsBackAsWrittenAndNothingElseIsARecord) {
  const ProofRecord record{.source = {2049, 77},
                           .source_size = std::int64_t{5} << 32,
                           .source_modified_ns = 1'700'000'000'123'456'789,
                           .destination = {2050, 9},
                           .confirmed = std::int64_t{3} << 32,
                           .complete = false,
                           .destination_modified_ns = 0};
  EXPECT_EQ(engine::ParseRecord(engine::FormatRecord(record)), record);
  for (const char* text :
       {"", "tarnbeck-proof-1", "tarnbeck-proof-1 1 2 3 4 5 6 7 0",
        "tarnbeck-proof-1 1 2 3 4 5 6 7 0 9 10", "tarnbeck-proof-2 1 2 3 4 5 6 3 0 9",
        "tarnbeck-proof-1 1 2 3 4 5 6 9 0 9",  // confirms more than the source
        "tarnbeck-proof-1 1 2 3 4 5 6 3 2 9", "tarnbeck-proof-1  1 2 3 4 5 6 3 0 9",
        "tarnbeck-proof-1 1 2 x 4 5 6 3 0 9"}) {
    EXPECT_FALSE(engine::ParseRecord(text)) << text;
  }
}

TEST(ProofRecordTest, ARecordVouchesOnlyWhileEverythingItNamesHolds) {
  const platform::FileInfo source{.size = 1000, .identity = {1, 10}, .modified_ns = 500};
  const platform::FileInfo dest{.size = 600, .identity = {2, 20}, .modified_ns = 900};
  const ProofRecord record{.source = source.identity,
                           .source_size = 1000,
                           .source_modified_ns = 500,
                           .destination = dest.identity,
                           .confirmed = 600};
  struct Case {
    const char* what;
    platform::FileInfo source;
    platform::FileInfo dest;
    bool vouches;
  };
  const auto with = [](platform::FileInfo info, auto change) {
    change(info);
    return info;
  };
  const Case cases[] = {
      {"as recorded", source, dest, true},
      {"the destination grew", source, with(dest, [](auto& i) { i.size = 700; }), true},
      {"the destination is shorter", source, with(dest, [](auto& i) { i.size = 599; }), false},
      {"another destination file", source, with(dest, [](auto& i) { i.identity.number = 21; }),
       false},
      {"another source file", with(source, [](auto& i) { i.identity.number = 11; }), dest, false},
      {"the source was written", with(source, [](auto& i) { i.modified_ns = 501; }), dest, false},
      {"the source changed size", with(source, [](auto& i) { i.size = 1001; }), dest, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::Vouches(record, c.source, c.dest), c.vouches) << c.what;
  }
  // A record left by a copy that ended names the destination's time then: a later write voids it.
  ProofRecord left = record;
  left.destination_modified_ns = 900;
  EXPECT_TRUE(engine::Vouches(left, source, dest));
  EXPECT_FALSE(engine::Vouches(left, source, with(dest, [](auto& i) { i.modified_ns = 901; })));

  ProofRecord complete = record;
  complete.confirmed = 1000;
  complete.complete = true;
  complete.destination_modified_ns = 500;
  const platform::FileInfo whole{.size = 1000, .identity = {2, 20}, .modified_ns = 500};
  EXPECT_TRUE(engine::VouchesComplete(complete, source, whole));
  EXPECT_FALSE(
      engine::VouchesComplete(complete, source, with(whole, [](auto& i) { i.modified_ns = 501; })))
      << "written since the engine completed it";
  EXPECT_FALSE(engine::VouchesComplete(record, source, whole)) << "not completed by the engine";
}

class ProofTest : public EngineTest {
 protected:
  // Copies `source` and stops the job before transfer `block`: the engine's own partial copy.
  void StopTheCopyAtBlock(const std::string& source, std::int64_t block) {
    HoldAtBlock(block);
    ASSERT_EQ(Start(Job({source})), engine::StartResult::kStarted);
    ASSERT_TRUE(gate.WaitForArrival());
    engine.RequestStop();
    gate.Release();
    ASSERT_TRUE(WaitForEnd());
    fs.on_block = nullptr;
  }

  // The file in the record folder that keeps the record of a destination whose file system keeps
  // none with its files (Windows): named by the destination's identity.
  std::string KeptRecordPath(platform::File& file) const {
    const platform::FileIdentity id = file.Info().value().identity;
    return record_folder + platform::kPathSeparator + std::to_string(id.device) + "-" +
           std::to_string(id.number) + ".proof";
  }

  // The engine's record of a destination, with the file or in the record folder; or nullopt.
  std::optional<ProofRecord> KeptRecordOf(const std::string& path) const {
    auto file = platform::SystemFileSystem().OpenSource(path);
    if (!file.ok()) return std::nullopt;
    auto text = file.value()->ReadRecord();
    if (text.ok()) return text.value() ? engine::ParseRecord(*text.value()) : std::nullopt;
    if (text.status().kind() != ErrorKind::kUnsupported || record_folder.empty()) {
      return std::nullopt;
    }
    const std::string kept = KeptRecordPath(*file.value());
    if (!std::filesystem::exists(FsPath(kept))) return std::nullopt;
    return engine::ParseRecord(ReadFile(kept));
  }

  // Writes the record of an open destination where the engine keeps it.
  void WriteKeptRecord(platform::File& file, const ProofRecord& record) const {
    const std::string text = engine::FormatRecord(record);
    const platform::Status written = file.WriteRecord(text);
    if (written.ok()) return;
    ASSERT_EQ(written.kind(), ErrorKind::kUnsupported) << written.detail();
    ASSERT_TRUE(platform::SystemFileSystem().ReplaceFile(KeptRecordPath(file), text).ok());
  }
};

// A destination of the source's size is complete only when proven: one that differs anywhere is
// reported and left byte for byte as it was.
TEST_F(ProofTest, EqualSizesAreCompleteOnlyWhenTheWholeFileAgrees) {
  const std::int64_t size = 3 * kTransferBytes + 5;
  const std::string source = MakeSource("a.bin", size);
  const std::string bytes = ReadFile(source);
  struct Case {
    const char* what;
    std::string dest;
    Outcome outcome;
  };
  std::string zeros_after_head = bytes.substr(0, 128) + std::string(bytes.size() - 128, '\0');
  const Case cases[] = {
      {"the same bytes", bytes, Outcome::OutcomeAlreadyComplete},
      {"one byte in the middle", WithByteChanged(bytes, size / 2), Outcome::OutcomeHeadMismatch},
      {"the last byte", WithByteChanged(bytes, size - 1), Outcome::OutcomeHeadMismatch},
      {"zeros after the head", zeros_after_head, Outcome::OutcomeHeadMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(DestPath("a.bin"), c.dest);
    const JobLog log = Run(Job({source}));
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_EQ(log.files.front().outcome, c.outcome);
    EXPECT_EQ(log.files.front().complete, c.outcome == Outcome::OutcomeAlreadyComplete);
    EXPECT_EQ(ReadFile(DestPath("a.bin")), c.dest) << "the destination was touched";
  }
}

// A shorter destination that no record vouches for (another program wrote it, or the source was
// replaced since) is compared whole before anything is appended.
TEST_F(ProofTest, APrefixNoRecordVouchesForIsComparedWhole) {
  const std::int64_t size = 10 * kMiB;
  const std::string source = MakeSource("a.bin", size, 1);
  const std::string bytes = ReadFile(source);
  struct Case {
    const char* what;
    std::string dest;
    bool continued;
  };
  const Case cases[] = {
      {"a prefix", bytes.substr(0, 5 * kMiB), true},
      {"damaged far from its end", WithByteChanged(bytes.substr(0, 5 * kMiB), kMiB), false},
      {"of a source since replaced", RandomBytes(128, 1) + RandomBytes(5 * kMiB - 128, 9), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(DestPath("a.bin"), c.dest);
    fs.count_reads = true;
    fs.bytes_read_at = 0;
    const JobLog log = Run(Job({source}));
    fs.count_reads = false;
    ASSERT_EQ(log.files.size(), 1u);
    if (c.continued) {
      EXPECT_TRUE(log.files.front().complete);
      EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
      EXPECT_EQ(fs.bytes_read_at, 2 * 5 * kMiB) << "the prefix was not compared whole";
    } else {
      EXPECT_EQ(log.files.front().outcome, Outcome::OutcomeHeadMismatch);
      EXPECT_EQ(ReadFile(DestPath("a.bin")), c.dest) << "the destination was touched";
    }
  }
}

// What the engine wrote itself and confirmed on the device is not read again when the job is
// started again: only the head and what lies beyond the confirmed length are compared.
TEST_F(ProofTest, ACopyTheEngineStoppedIsContinuedFromItsRecord) {
  const std::int64_t size = 32 * kMiB;
  const std::string source = MakeSource("a.bin", size, 2);
  ASSERT_NO_FATAL_FAILURE(StopTheCopyAtBlock(source, 20));

  const std::optional<ProofRecord> record = KeptRecordOf(DestPath("a.bin"));
  if (!record) GTEST_SKIP() << "this file system keeps no user extended attributes";
  const std::int64_t present = FileSize(DestPath("a.bin"));
  EXPECT_FALSE(record->complete);
  EXPECT_GT(record->confirmed, 0);
  EXPECT_LE(record->confirmed, present);
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));

  fs.count_reads = true;
  fs.bytes_read_at = 0;
  const JobLog log = Run(Job({source}));
  fs.count_reads = false;
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_TRUE(log.files.front().complete);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  EXPECT_EQ(fs.bytes_read_at, 2 * (128 + present - record->confirmed))
      << "more of the prefix was read than the record leaves unconfirmed";

  // Complete now, with the source's time: a third job trusts it without reading it.
  const std::optional<ProofRecord> done = KeptRecordOf(DestPath("a.bin"));
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->complete);
  EXPECT_EQ(std::filesystem::last_write_time(DestPath("a.bin")),
            std::filesystem::last_write_time(source));
  fs.count_reads = true;
  fs.bytes_read_at = 0;
  const JobLog again = Run(Job({source}));
  fs.count_reads = false;
  ASSERT_EQ(again.files.size(), 1u);
  EXPECT_EQ(again.files.front().outcome, Outcome::OutcomeAlreadyComplete);
  EXPECT_TRUE(again.files.front().complete);
  EXPECT_EQ(fs.bytes_read_at, 0);
}

// A crash can leave bytes beyond what reached the device torn (zeros, or old blocks). Where only
// that unconfirmed tail differs, it is cut back to the confirmed length and copied again; the one
// exception to appending. A difference inside what another program may have written is not cut.
TEST_F(ProofTest, ATornTailBeyondTheConfirmedLengthIsCutBackAndCopiedAgain) {
  const std::int64_t size = 32 * kMiB;
  const std::string source = MakeSource("a.bin", size, 4);
  ASSERT_NO_FATAL_FAILURE(StopTheCopyAtBlock(source, 20));
  const std::optional<ProofRecord> record = KeptRecordOf(DestPath("a.bin"));
  if (!record) GTEST_SKIP() << "this file system keeps no user extended attributes";
  const std::int64_t present = FileSize(DestPath("a.bin"));
  ASSERT_LT(record->confirmed, present) << "nothing beyond the confirmed length to tear";

  // What a crash leaves: zeros where the last unconfirmed bytes were, and the record of a copy
  // still under way (a copy that was killed never wrote the time it left the file at). The bytes
  // are changed in place, so that the file stays the one the record names.
  {
    auto file = platform::SystemFileSystem().OpenDestination(DestPath("a.bin"));
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value()->Seek(present - 1000).ok());
    const std::vector<std::byte> zeros(1000);
    ASSERT_TRUE(file.value()->Write(zeros).ok());
    ProofRecord killed = *record;
    killed.destination_modified_ns = 0;
    ASSERT_NO_FATAL_FAILURE(WriteKeptRecord(*file.value(), killed));
  }
  const JobLog log = Run(Job({source}));
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().outcome, Outcome::OutcomeCopy);
  EXPECT_TRUE(log.files.front().complete);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
}

// On a file system that keeps no records with its files (FAT, exFAT), the record is kept in the
// record folder, never beside the destination, and vouches the same way.
TEST_F(ProofTest, WithoutRecordsOnTheDestinationTheRecordFolderKeepsThem) {
  record_folder = dir.Path("records");
  fs.no_file_records = true;
  const std::int64_t size = 16 * kMiB;
  const std::string source = MakeSource("a.bin", size, 7);
  ASSERT_NO_FATAL_FAILURE(StopTheCopyAtBlock(source, 10));
  EXPECT_FALSE(RecordOf(DestPath("a.bin"))) << "a record on a file system that keeps none";
  ASSERT_EQ(std::filesystem::exists(record_folder), true);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(record_folder),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dest_folder),
                          std::filesystem::directory_iterator()),
            1)
      << "a second file in the destination folder";

  const JobLog resumed = Run(Job({source}));
  ASSERT_EQ(resumed.files.size(), 1u);
  EXPECT_TRUE(resumed.files.front().complete);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));

  fs.count_reads = true;
  fs.bytes_read_at = 0;
  const JobLog again = Run(Job({source}));
  fs.count_reads = false;
  ASSERT_EQ(again.files.size(), 1u);
  EXPECT_EQ(again.files.front().outcome, Outcome::OutcomeAlreadyComplete);
  EXPECT_EQ(fs.bytes_read_at, 0) << "the kept record did not vouch";
}

// A copy the engine stopped names the destination's time in its record: another program that
// writes the destination afterwards voids it, so the prefix is compared whole, and what differs is
// left alone (not cut as a torn tail).
TEST_F(ProofTest, AStoppedCopyThatAnotherProgramWroteIsComparedWhole) {
  const std::int64_t size = 32 * kMiB;
  const std::string source = MakeSource("a.bin", size, 8);
  ASSERT_NO_FATAL_FAILURE(StopTheCopyAtBlock(source, 20));
  const std::optional<ProofRecord> record = KeptRecordOf(DestPath("a.bin"));
  if (!record) GTEST_SKIP() << "this file system keeps no user extended attributes";
  ASSERT_NE(record->destination_modified_ns, 0);
  // Another program writes into the confirmed part, later.
  {
    auto file = platform::SystemFileSystem().OpenDestination(DestPath("a.bin"));
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value()->Seek(record->confirmed / 2).ok());
    const std::vector<std::byte> other(100, std::byte{0x5a});
    ASSERT_TRUE(file.value()->Write(other).ok());
  }
  std::filesystem::last_write_time(
      DestPath("a.bin"), std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
  const std::string written = ReadFile(DestPath("a.bin"));
  const JobLog log = Run(Job({source}));
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().outcome, Outcome::OutcomeHeadMismatch);
  EXPECT_EQ(ReadFile(DestPath("a.bin")), written) << "the destination was touched";
}

// Whether this system syncs a whole file system for the test's folder (Windows does it only for
// an administrator).
bool WholeSyncWorksHere(const platform::FileSystem& fs, const std::string& path) {
  WriteFile(path, "probe");
  auto file = fs.OpenDestination(path);
  return file.ok() && fs.SyncFileSystemOf(*file.value()).ok();
}

// Groups of small files become durable while the job goes on, each after its files' ends.
TEST_F(ProofTest, AGroupIsMadeDurableOnlyAfterItsFilesEnded) {
  std::vector<std::string> sources;
  for (int i = 0; i < 70; ++i) {
    sources.push_back(MakeSource("f" + std::to_string(i), kMiB, static_cast<std::uint32_t>(i)));
  }
  const JobLog log = Run(Job(sources));
  if (WholeSyncWorksHere(platform::SystemFileSystem(), DestPath("probe"))) {
    EXPECT_GE(log.durable_groups.size(), 2u) << "64 MiB of small files make a group of their own";
  } else {
    EXPECT_EQ(log.durable_groups.size(), 1u) << "later small files are synced by themselves";
  }
  ASSERT_EQ(log.files.size(), 70u);
  for (const engine::FileResult& file : log.files) EXPECT_TRUE(file.complete) << file.item;
  EXPECT_EQ(log.jobs_ended.front().items_complete, 70);
}

// Where the file system cannot be synced whole (Windows without an administrator's rights), the
// first group's files are synced one by one and every later small file by itself: all of them
// are on the device before they are called complete.
TEST_F(ProofTest, SmallFilesAreSyncedOneByOneWhereTheFileSystemCannotBeSyncedWhole) {
  std::vector<std::string> sources;
  for (int i = 0; i < 70; ++i) {
    sources.push_back(MakeSource("f" + std::to_string(i), kMiB, static_cast<std::uint32_t>(i)));
  }
  fs.no_whole_sync = true;
  fs.file_syncs = 0;
  const JobLog log = Run(Job(sources));
  ASSERT_EQ(log.files.size(), 70u);
  for (const engine::FileResult& file : log.files) EXPECT_TRUE(file.complete) << file.item;
  EXPECT_EQ(log.jobs_ended.front().items_complete, 70);
  EXPECT_EQ(log.durable_groups.size(), 1u) << "the files after the first group are not grouped";
  EXPECT_EQ(fs.file_syncs, 70);
}

// A copy continued without a check keeps no record, so no later job takes it for proven.
TEST_F(ProofTest, ACopyContinuedUncheckedIsComparedWholeLater) {
  const std::int64_t size = 8 * kMiB;
  const std::string source = MakeSource("a.bin", size, 5);
  WriteFile(DestPath("a.bin"), ReadFile(source).substr(0, 3 * kMiB));
  const JobLog unchecked = Run(Job({source}, /*verify=*/false));
  ASSERT_EQ(unchecked.files.size(), 1u);
  EXPECT_TRUE(unchecked.files.front().complete);
  EXPECT_FALSE(RecordOf(DestPath("a.bin")));

  fs.count_reads = true;
  fs.bytes_read_at = 0;
  const JobLog later = Run(Job({source}));
  fs.count_reads = false;
  ASSERT_EQ(later.files.size(), 1u);
  EXPECT_EQ(later.files.front().outcome, Outcome::OutcomeAlreadyComplete);
  EXPECT_EQ(fs.bytes_read_at, 2 * size) << "taken for complete without a comparison";
}

// Another program that shortens the destination while it is copied is undone by the next
// transfer, which extends the file again over a hole of zeros: the copy must notice and never say
// complete.
TEST_F(ProofTest, ADestinationShortenedUnderTheCopyIsNeverComplete) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows holds a destination without sharing: no other program can open it, "
                  "so none can shorten it under the copy (platform_win32_file_test)";
#endif
  const std::int64_t size = 24 * kMiB;
  const std::string source = MakeSource("a.bin", size, 6);
  for (const std::int64_t present : {std::int64_t{0}, 5 * kMiB}) {
    SCOPED_TRACE(present == 0 ? "a new destination" : "a continued destination");
    std::filesystem::remove(DestPath("a.bin"));
    if (present > 0)
      WriteFile(DestPath("a.bin"), ReadFile(source).substr(0, static_cast<std::size_t>(present)));
    fs.on_block = [this](std::int64_t n) {
      if (n == 10) std::filesystem::resize_file(DestPath("a.bin"), 6 * kMiB);
    };
    const JobLog log = Run(Job({source}));
    fs.on_block = nullptr;
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_EQ(log.files.front().loop_end, CopyLoopEnd::kDestinationChanged);
    EXPECT_FALSE(log.files.front().complete);
    EXPECT_EQ(log.messages.size(), 1u) << "the user is told";
    ASSERT_EQ(log.jobs_ended.size(), 1u);
    EXPECT_EQ(log.jobs_ended.front().items_complete, 0);
  }
}

// Small files are made durable together, by one sync of their file system, before any of them is
// called complete; each is complete only then, and has its source's time.
TEST_F(ProofTest, SmallFilesAreMadeDurableTogetherBeforeTheyAreComplete) {
  std::vector<std::string> sources;
  for (int i = 0; i < 5; ++i) {
    sources.push_back(MakeSource("f" + std::to_string(i), 1000 + i, static_cast<std::uint32_t>(i)));
  }
  const JobLog log = Run(Job(sources));
  ASSERT_EQ(log.durable_groups.size(), 1u);
  EXPECT_EQ(log.durable_groups.front(), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(log.files.size(), 5u);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_TRUE(log.files[i].complete);
    EXPECT_TRUE(SameContents(sources[i], DestPath("f" + std::to_string(i))));
    EXPECT_EQ(std::filesystem::last_write_time(DestPath("f" + std::to_string(i))),
              std::filesystem::last_write_time(sources[i]));
  }
  EXPECT_EQ(log.jobs_ended.front().items_complete, 5);
}

}  // namespace
}  // namespace tarnbeck::testing
