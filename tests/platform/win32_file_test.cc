// The Windows file layer on real files: the sharing rules, sizes, times, holes, the errors of the
// system as kinds, names beyond the short limit and in UTF-8.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

using testing::TempDir;

const FileSystem& fs = SystemFileSystem();

// The span views the string's own characters without copying, so the string must outlive every use
// of the span. `Bytes("tail")` works because its temporary string lives until the end of the full
// expression that contains the Write call.
std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

class Win32FileTest : public ::testing::Test {
 protected:
  // Joins `name` under the fixture's temporary folder. gtest builds a new fixture for each test,
  // so no test sees another test's files.
  std::string Path(const std::string& name) const { return dir.Path(name); }
  TempDir dir;
};

TEST_F(Win32FileTest, TheSharingRulesOfSourcesAndDestinations) {
  const std::string a = Path("a.bin");
  testing::WriteFile(a, "abc");
  struct Case {
    const char* what;
    bool first_is_source;
    bool second_is_source;
    bool second_opens;
  };
  // A source may be read by others at once; a destination is held against everyone.
  for (const Case& c : {Case{"source, then source", true, true, true},
                        Case{"source, then destination", true, false, false},
                        Case{"destination, then source", false, true, false},
                        Case{"destination, then destination", false, false, false}}) {
    SCOPED_TRACE(c.what);
    // `first` and `second` are declared inside the loop body, so both handles close at the end of
    // each case. Otherwise the next case's first open would meet a sharing violation left over
    // from the previous case.
    auto first = c.first_is_source ? fs.OpenSource(a) : fs.OpenDestination(a);
    ASSERT_TRUE(first.ok()) << first.status().detail();
    auto second = c.second_is_source ? fs.OpenSource(a) : fs.OpenDestination(a);
    EXPECT_EQ(second.ok(), c.second_opens);
    if (!second.ok()) {
      // A refused open must report the sharing kind specifically, not just any failure.
      EXPECT_EQ(second.status().kind(), ErrorKind::kSharingViolation);
    }
  }
  // Nobody may remove a source while it is copied; closed, it may go.
  {
    // The inner block keeps the source open only for the removal attempt. Once it closes, the
    // removal after the block succeeds.
    auto source = fs.OpenSource(a);
    ASSERT_TRUE(source.ok());
    const Status removed = fs.RemoveFile(a);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.kind(), ErrorKind::kSharingViolation);
  }
  EXPECT_TRUE(fs.RemoveFile(a).ok());
  EXPECT_FALSE(fs.FileExists(a));
}

// A destination that this open created is removed while it is held (by name it cannot be: it is
// not shared); one that was there before is not, and stays as it was.
TEST_F(Win32FileTest, OnlyACreatedDestinationIsRemovedWhileHeld) {
  const std::string fresh = Path("new.bin");
  const std::string old = Path("old.bin");
  testing::WriteFile(old, "kept");
  {
    auto created = fs.CreateDestination(fresh);
    ASSERT_TRUE(created.ok()) << created.status().detail();
    // Removal by name fails while the handle is held, yet removal through the same handle
    // succeeds. The file leaves only through the open that created it.
    EXPECT_EQ(fs.RemoveFile(fresh).kind(), ErrorKind::kSharingViolation);
    EXPECT_TRUE(created.value()->RemoveWhileHeld().ok());
    auto existing = fs.OpenDestination(old);
    ASSERT_TRUE(existing.ok()) << existing.status().detail();
    // A destination that existed before the open is refused with kAccessDenied, so its contents
    // ("kept") survive the attempt.
    EXPECT_EQ(existing.value()->RemoveWhileHeld().kind(), ErrorKind::kAccessDenied);
  }
  EXPECT_FALSE(fs.FileExists(fresh));
  EXPECT_EQ(testing::ReadFile(old), "kept");
  // Creating under the same name again shows the earlier removal really finished once its handle
  // closed.
  EXPECT_TRUE(fs.CreateDestination(fresh).ok()) << "the name is free again";
}

TEST_F(Win32FileTest, OpeningTellsWhyItFailed) {
  std::filesystem::create_directory(Path("folder"));
  testing::WriteFile(Path("taken.bin"), "x");
  struct Case {
    const char* what;
    std::string path;
    bool create;
    ErrorKind kind;
  };
  // The NUL case passes the length 3 explicitly; a bare "a\0b" literal would stop at the NUL and
  // give just "a". A missing parent folder ("no\\a.bin") reports kNotFound, the same as a missing
  // file.
  for (const Case& c :
       {Case{"missing", Path("missing.bin"), false, ErrorKind::kNotFound},
        Case{"missing folder", Path("no\\a.bin"), true, ErrorKind::kNotFound},
        Case{"a folder", Path("folder"), false, ErrorKind::kIsFolder},
        Case{"a name taken", Path("taken.bin"), true, ErrorKind::kAlreadyExists},
        Case{"a folder's name taken", Path("folder"), true, ErrorKind::kAlreadyExists},
        Case{"a NUL in the name", std::string("a\0b", 3), false, ErrorKind::kNotFound}}) {
    SCOPED_TRACE(c.what);
    auto file = c.create ? fs.CreateDestination(c.path) : fs.OpenSource(c.path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.status().kind(), c.kind) << file.status().detail();
  }
}

TEST_F(Win32FileTest, WritesReadsAndPositions) {
  auto created = fs.CreateDestination(Path("d.bin"));
  ASSERT_TRUE(created.ok()) << created.status().detail();
  File& file = *created.value();
  const std::string data = testing::RandomBytes(100'000, 3);
  // Write returns the number of bytes written. Here all 100,000 are written in one call.
  ASSERT_EQ(file.Write(Bytes(data)).value(), 100'000);
  EXPECT_EQ(file.Size().value(), 100'000);

  std::vector<std::byte> buffer(10);
  // A read of 10 bytes at 99,995 of 100,000 returns 100,000 − 99,995 = 5 bytes.
  ASSERT_EQ(file.ReadAt(99'995, buffer).value(), 5) << "short only at the end";
  EXPECT_EQ(std::memcmp(buffer.data(), data.data() + 99'995, 5), 0);
  // ReadAt leaves the position where the writes left it.
  ASSERT_EQ(file.Write(Bytes("tail")).value(), 4);
  // The size 100,000 + 4 = 100,004 shows the tail landed at offset 100,000. The earlier ReadAt
  // therefore did not move the write position.
  EXPECT_EQ(file.Size().value(), 100'004);

  ASSERT_TRUE(file.Seek(10).ok());
  ASSERT_EQ(file.Read(buffer).value(), 10);
  EXPECT_EQ(std::memcmp(buffer.data(), data.data() + 10, 10), 0);
  // Truncate shrinks the file to 50 bytes. The name-based size is checked as well, since it reads
  // the size without going through the open handle.
  ASSERT_TRUE(file.Truncate(50).ok());
  EXPECT_EQ(file.Size().value(), 50);
  EXPECT_EQ(fs.SizeByName(Path("d.bin")), 50);
  ASSERT_TRUE(file.Seek(50).ok());
  // At the end of the file, Read returns 0 rather than an error.
  EXPECT_EQ(file.Read(buffer).value(), 0) << "at the end";
}

TEST_F(Win32FileTest, SizesByNameBeyondFourGigabytesAndOfWhatIsNoFile) {
  const std::string big = Path("big.bin");
  {
    auto file = fs.CreateDestination(big);
    ASSERT_TRUE(file.ok());
    // Truncate also extends a file. 2^32 + 5 = 4,294,967,301 bytes needs more than 32 bits, so any
    // lost high half of the size would show up as 5.
    ASSERT_TRUE(file.value()->Truncate((std::int64_t{1} << 32) + 5).ok());
  }
  EXPECT_EQ(fs.SizeByName(big), (std::int64_t{1} << 32) + 5);
  std::filesystem::create_directory(Path("folder"));
  // SizeByName gives 0 for a folder and for a missing path alike, so a 0 cannot tell them apart
  // from an empty file.
  EXPECT_EQ(fs.SizeByName(Path("folder")), 0);
  EXPECT_EQ(fs.SizeByName(Path("missing")), 0);
  EXPECT_TRUE(fs.FileExists(big));
  EXPECT_FALSE(fs.FileExists(Path("folder")));
  EXPECT_TRUE(fs.DirectoryExists(Path("folder")));
  EXPECT_FALSE(fs.DirectoryExists(big));
}

TEST_F(Win32FileTest, AFileWithoutSparseRangesHasItsOneHoleAtItsEnd) {
  auto file = fs.CreateDestination(Path("h.bin"));
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file.value()->Write(Bytes(testing::RandomBytes(4096))).value(), 4096);
  File& f = *file.value();
  struct Case {
    std::int64_t offset, hole, data;
  };
  for (const Case& c :
       {Case{0, 4096, 0}, Case{100, 4096, 100}, Case{4096, 4096, 4096}, Case{5000, 5000, 4096}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(f.NextHole(c.offset).value(), c.hole);
    EXPECT_EQ(f.NextData(c.offset).value(), c.data);
  }
}

TEST_F(Win32FileTest, IdentityTimesAndDurability) {
  const std::string path = Path("t.bin");
  testing::WriteFile(path, "abc");
  auto a = fs.OpenDestination(path);
  ASSERT_TRUE(a.ok());
  constexpr std::int64_t kTime = 1'600'000'000'123'456'700;  // a multiple of 100 ns
  ASSERT_TRUE(a.value()->SetModifiedTime(kTime).ok());
  ASSERT_TRUE(a.value()->Sync().ok());
  const FileInfo info = a.value()->Info().value();
  // The time must come back exactly as set.
  EXPECT_EQ(info.modified_ns, kTime);
  EXPECT_EQ(info.size, 3);
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
  // Windows cannot wait for a range alone: the wait flushes the whole file, and says so.
  EXPECT_TRUE(a.value()->StartWriteBack(0, 3).ok());
  EXPECT_TRUE(a.value()->WaitWriteBack(0, 3).ok());
  EXPECT_EQ(a.value()->ReadRecord().status().kind(), ErrorKind::kUnsupported);
  // A whole volume is flushed only for an administrator; for anyone else the call says it cannot,
  // never that it did.
  const Status whole = fs.SyncFileSystemOf(*a.value());
  // Either outcome passes, since the test may run with or without administrator rights.
  EXPECT_TRUE(whole.ok() || whole.kind() == ErrorKind::kUnsupported) << whole.detail();
  // Replacing the result drops the destination handle it held. While that handle was open, opening
  // the same file as a source below would hit the sharing violation shown in the first test.
  a = Status::Error(ErrorKind::kIoError, "closed");

  // The same file by another name's letter case is the same file; another file is another.
  testing::WriteFile(Path("u.bin"), "abc");
  auto same = fs.OpenSource(Path("T.BIN"));
  auto other = fs.OpenSource(Path("u.bin"));
  ASSERT_TRUE(same.ok() && other.ok());
  // "T.BIN" reaches t.bin, and both report the same identity. StoredName returns the name with the
  // letter case it has on disk.
  EXPECT_EQ(same.value()->Identity().value(), info.identity);
  EXPECT_NE(other.value()->Identity().value(), info.identity);
  EXPECT_EQ(fs.StoredName(Path("T.BIN")), std::optional<std::string>("t.bin"));
}

TEST_F(Win32FileTest, FoldersVolumesAndFreeSpace) {
  const std::string deep = Path("a\\b\\c");
  ASSERT_TRUE(fs.CreateDirectories(deep).ok());
  EXPECT_TRUE(fs.DirectoryExists(deep));
  // A second creation of an existing chain succeeds instead of reporting that the folders exist.
  EXPECT_TRUE(fs.CreateDirectories(deep).ok()) << "folders that exist are passed";
  // A relative path is taken against the current folder, its first component included.
  const std::filesystem::path current = std::filesystem::current_path();
  std::filesystem::current_path(testing::FsPath(dir.path()));
  const Status relative = fs.CreateDirectories("r\\s");
  // The current folder is restored before the ASSERT. A failing ASSERT returns early and would
  // otherwise leave the whole test process in the temporary folder.
  std::filesystem::current_path(current);
  ASSERT_TRUE(relative.ok()) << relative.detail();
  EXPECT_TRUE(fs.DirectoryExists(Path("r\\s")));
  EXPECT_TRUE(fs.DirectoryWritable(deep));
  EXPECT_TRUE(fs.SyncFolder(deep).ok());
  EXPECT_EQ(fs.ListFolder(deep), std::vector<std::string>{}) << "the probe leaves nothing";
  const auto free = fs.FreeSpace(deep);
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0);
  EXPECT_FALSE(fs.FreeSpace(Path("missing\\x")).has_value());
  const auto volume = fs.VolumeOf(deep);
  const auto volume_of_file_beside = fs.VolumeOf(dir.path());
  ASSERT_TRUE(volume.ok() && volume_of_file_beside.ok());
  // `deep` lies inside `dir`, so both paths resolve to the same volume.
  EXPECT_EQ(volume.value(), volume_of_file_beside.value());
  EXPECT_NE(volume.value().type, 0u);
  EXPECT_FALSE(fs.VolumeOf(Path("missing")).ok());
}

TEST_F(Win32FileTest, NamesBeyondTheShortLimitAndInUtf8) {
  // A folder path of more than 260 characters, and names of Cyrillic letters.
  std::string folder = dir.path();
  while (folder.size() < 300) folder += "\\" + std::string(40, 'x');
  // Each loop step adds 41 characters, so the folder path ends at 300 characters or more, past the
  // 260-character limit. Every level of the chain is created.
  ASSERT_TRUE(fs.CreateDirectories(folder).ok());
  const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.bin";  // Привет.bin
  const std::string path = folder + "\\" + name;
  {
    auto file = fs.CreateDestination(path);
    ASSERT_TRUE(file.ok()) << file.status().detail();
    ASSERT_EQ(file.value()->Write(Bytes("hello")).value(), 5);
  }
  EXPECT_EQ(fs.SizeByName(path), 5);
  EXPECT_EQ(fs.ListFolder(folder), std::vector<std::string>{name});
  EXPECT_EQ(fs.ReadWholeFile(path, 5).value(), "hello");
  // A limit of 5 reads the 5-byte file, while a limit of 4 fails with kTooLarge. A file exactly as
  // large as the limit is therefore accepted.
  EXPECT_EQ(fs.ReadWholeFile(path, 4).status().kind(), ErrorKind::kTooLarge);
  ASSERT_TRUE(fs.ReplaceFile(path, "replaced").ok());
  EXPECT_EQ(fs.ReadWholeFile(path, 100).value(), "replaced");
  // After the replacement, the folder holds only the one name.
  EXPECT_EQ(fs.ListFolder(folder), std::vector<std::string>{name}) << "no temporary file is left";
  EXPECT_TRUE(fs.RemoveFile(path).ok());
}

TEST_F(Win32FileTest, TheProgramsOwnPlaces) {
  const std::string temp = fs.TempFolder();
  ASSERT_FALSE(temp.empty());
  // The temporary folder ends in a backslash, so a file name can be appended to it directly.
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(fs.DirectoryExists(temp));
  const std::string exe = fs.ExecutablePath();
  EXPECT_TRUE(fs.FileExists(exe)) << exe;
  EXPECT_TRUE(exe.ends_with(".exe")) << exe;
  EXPECT_TRUE(fs.DirectoryExists(fs.UserConfigFolder())) << fs.UserConfigFolder();
  // "x\\..\\" cancels out, leaving "y". The trailing backslash of the input is kept in the result.
  const std::string full = fs.FullPathName(dir.path() + "\\x\\..\\y\\");
  EXPECT_EQ(full, dir.path() + "\\y\\");
}

}  // namespace
}  // namespace tarnbeck::platform
