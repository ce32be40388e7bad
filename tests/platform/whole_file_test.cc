// Whole files and folders on real file systems: reading a file at once, replacing one so that a
// failure or a killed writer never leaves it half written, creating and listing folders, and the
// user's configuration folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/platform/tmpfs_mount.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

using testing::FileSize;
using testing::RandomBytes;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteFile;

// One mebibyte, 1048576 bytes. It sizes the tmpfs mounts and the large test contents.
constexpr std::int64_t kMiB = 1 << 20;

// Every test below reaches the file system through this reference.
const FileSystem& Fs() { return SystemFileSystem(); }

// Sorts the names so that a folder's entries can be compared regardless of the order ListFolder
// gives them. Lists of one entry are compared as they come.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The cast keeps all twelve mode bits, so a file made rw-r----- gives 0640 and the tests can
// compare it with the modes they set.
unsigned PermissionBits(const std::string& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions());
}

// Remounts the file system on `folder` read-only; false when that is refused.
bool RemountReadOnly(const std::string& folder) {
  // 2>&1 sends mount's complaints to the same output as its other messages.
  return std::system(("mount -o remount,ro '" + folder + "' 2>&1").c_str()) == 0;
}

// --- ReadWholeFile ---------------------------------------------------------------------------

TEST(ReadWholeFileTest, ReadsFilesUpToTheLimitAndRefusesLargerOnes) {
  TempDir dir;
  struct Row {
    std::int64_t size;
    std::int64_t max_bytes;
    bool fits;
  };
  // A file fits when its size is at most max_bytes. 1024 bytes under a limit of 1024 fits and 1025
  // does not; an empty file fits even a limit of 0, while one byte does not.
  const Row rows[] = {
      {0, 0, true},
      {0, 1024, true},
      {1, 1024, true},
      {100, 1024, true},
      {1023, 1024, true},
      {1024, 1024, true},
      {1025, 1024, false},
      {1, 0, false},
      {3 * kMiB, 4 * kMiB, true},
      {3 * kMiB, 3 * kMiB - 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "size " << row.size << ", limit " << row.max_bytes);
    // Every row writes its contents to the same file again.
    const std::string path = dir.Path("file");
    // The size doubles as the seed, so each row's contents are the same from run to run.
    const std::string contents = RandomBytes(row.size, static_cast<std::uint32_t>(row.size));
    WriteFile(path, contents);
    auto read = Fs().ReadWholeFile(path, row.max_bytes);
    if (row.fits) {
      ASSERT_TRUE(read.ok()) << read.status().detail();
      // Comparing with == inside EXPECT_TRUE keeps a failure from printing both strings, which
      // reach 3 MiB.
      EXPECT_TRUE(read.value() == contents);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.status().kind(), ErrorKind::kTooLarge);
    }
  }
}

TEST(ReadWholeFileTest, MissingFilesAndFoldersAreErrors) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  struct Row {
    std::string path;
    ErrorKind kind;
  };
  // A path that runs through a plain file ("file/below") counts as not found, like the empty path.
  // Only an existing folder gives kIsFolder.
  const Row rows[] = {
      {dir.Path("missing"), ErrorKind::kNotFound},
      {dir.Path("missing/below"), ErrorKind::kNotFound},
      {dir.Path("file/below"), ErrorKind::kNotFound},  // a file where a folder should be
      {"", ErrorKind::kNotFound},
      {dir.path(), ErrorKind::kIsFolder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // Every path fails before its size could matter, so the limit of 1024 never decides a row.
    auto read = Fs().ReadWholeFile(row.path, 1024);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.status().kind(), row.kind) << read.status().detail();
  }
}

// --- ReplaceFile -----------------------------------------------------------------------------

TEST(ReplaceFileTest, CreatesOrReplacesTheFileAndLeavesNoTemporaryFile) {
  struct Row {
    const char* name;
    std::optional<std::string> old_contents;
    std::string new_contents;
  };
  // The rows cover creating, growing, shrinking, emptying and rewriting identical contents. Each
  // row gets a fresh folder, so no file carries over from the row before.
  const Row rows[] = {
      {"new file", std::nullopt, "[Options]\nVerify=1\n"},
      {"new empty file", std::nullopt, ""},
      {"larger", "a=1\n", RandomBytes(300000, 3)},
      {"smaller", RandomBytes(300000, 4), "a=1\n"},
      {"emptied", "a=1\n", ""},
      {"same", "a=1\n", "a=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.Path("tarnbeck.ini");
    if (row.old_contents) WriteFile(path, *row.old_contents);
    const Status status = Fs().ReplaceFile(path, row.new_contents);
    ASSERT_TRUE(status.ok()) << status.detail();
    EXPECT_TRUE(ReadFile(path) == row.new_contents);
    // The folder must hold only the target afterwards, with no temporary file beside it.
    EXPECT_EQ(Fs().ListFolder(dir.path()), std::vector<std::string>{"tarnbeck.ini"});
  }
}

TEST(ReplaceFileTest, KeepsThePermissionsOfTheOldFile) {
  // The old mode must come back exactly, also for 0444 and 0000, where the old file cannot be
  // written through its own mode bits.
  for (const unsigned mode : {0600u, 0640u, 0755u, 0444u, 0000u}) {
    SCOPED_TRACE(::testing::Message() << std::oct << mode);
    TempDir dir;
    const std::string path = dir.Path("file");
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const Status status = Fs().ReplaceFile(path, "new");
    ASSERT_TRUE(status.ok()) << status.detail();
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(PermissionBits(path), mode);
  }
}

TEST(ReplaceFileTest, ANewFileGetsTheUsualPermissions) {
  // A new file must get 0666 with the umask bits cleared: 022 gives 0644, 077 gives 0600 and 0
  // gives 0666.
  for (const unsigned mask : {022u, 077u, 0u}) {
    SCOPED_TRACE(::testing::Message() << "umask " << std::oct << mask);
    TempDir dir;
    const mode_t previous = umask(static_cast<mode_t>(mask));
    const Status status = Fs().ReplaceFile(dir.Path("file"), "new");
    // The umask belongs to the whole process. It is restored right after the call and before any
    // ASSERT can return, so a failing row does not change the mask for later tests.
    umask(previous);
    ASSERT_TRUE(status.ok()) << status.detail();
    EXPECT_EQ(PermissionBits(dir.Path("file")), 0666u & ~mask);
  }
}

TEST(ReplaceFileTest, ReplacesTheFileBehindASymbolicLinkAndKeepsTheLink) {
  TempDir dir;
  ASSERT_TRUE(Fs().CreateDirectory(dir.Path("real")).ok());
  WriteFile(dir.Path("real/file"), "old");
  // The link's target is relative, so it resolves from the link's own folder to real/file.
  std::filesystem::create_symlink("real/file", dir.Path("link"));
  const Status status = Fs().ReplaceFile(dir.Path("link"), "new");
  ASSERT_TRUE(status.ok()) << status.detail();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link")));
  EXPECT_EQ(ReadFile(dir.Path("real/file")), "new");
  // Only "link" and "real" may remain: the link was neither replaced by a regular file nor joined
  // by a temporary one.
  EXPECT_EQ(Sorted(Fs().ListFolder(dir.path())), (std::vector<std::string>{"link", "real"}));
  EXPECT_EQ(Fs().ListFolder(dir.Path("real")), std::vector<std::string>{"file"});
}

// Another user's file, as a settings file shared through a link may be. The tests run as root,
// which may give any owner.
constexpr uid_t kOtherUser = 12345;
constexpr gid_t kOtherGroup = 12346;

TEST(ReplaceFileTest, KeepsTheOwnerAndTheModeOfTheFileItReplaces) {
  struct Row {
    const char* name;
    bool through_link;
    unsigned mode;
  };
  // All twelve mode bits are compared, so the 04750 and 02755 rows check that the set-user-ID and
  // set-group-ID bits survive along with the owner.
  const Row rows[] = {
      {"the file itself", false, 0640u},
      {"through a symbolic link", true, 0640u},
      {"through a symbolic link, set-user-ID", true, 04750u},
      {"through a symbolic link, set-group-ID", true, 02755u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    ASSERT_TRUE(Fs().CreateDirectory(dir.Path("real")).ok());
    const std::string target = dir.Path("real/tarnbeck.ini");
    WriteFile(target, "old");
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    // chmod comes after chown because Linux clears the set-user-ID bit, and set-group-ID with
    // group execute, on a chown, root included. The other order would lose the special bits of
    // these rows.
    ASSERT_EQ(chmod(target.c_str(), row.mode), 0);
    std::string path = target;
    if (row.through_link) {
      path = dir.Path("tarnbeck.ini");
      std::filesystem::create_symlink("real/tarnbeck.ini", path);
    }

    const Status status = Fs().ReplaceFile(path, "new");
    ASSERT_TRUE(status.ok()) << status.detail();
    EXPECT_EQ(ReadFile(target), "new");
    // A path given through a link must still be a link afterwards, and a plain file must still be
    // plain.
    EXPECT_EQ(std::filesystem::is_symlink(path), row.through_link);
    struct stat now {};
    ASSERT_EQ(stat(target.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, kOtherUser);
    EXPECT_EQ(now.st_gid, kOtherGroup);
    EXPECT_EQ(now.st_mode & 07777u, row.mode) << std::oct << (now.st_mode & 07777u);
    EXPECT_EQ(Fs().ListFolder(dir.Path("real")), std::vector<std::string>{"tarnbeck.ini"});
  }
}

// A writer that is not root cannot give the file to its old owner: the new file is the writer's,
// in the old group when the writer belongs to it, and keeps the old mode.
TEST(ReplaceFileTest, AWriterThatMayNotGiveTheOwnerKeepsTheFileAsItsOwn) {
  constexpr uid_t kWriter = 23456;
  constexpr gid_t kWritersGroup = 23457;
  struct Row {
    const char* name;
    std::vector<gid_t> writers_other_groups;
    gid_t group_after;
  };
  // A writer outside the old group keeps its own primary group. A writer with the old group among
  // its supplementary groups gets that group back.
  const Row rows[] = {
      {"a writer outside the old group", {}, kWritersGroup},
      {"a writer in the old group", {kOtherGroup}, kOtherGroup},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The writer may create and rename files in the folder.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.Path("tarnbeck.ini");
    WriteFile(path, "old");
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    // With 0640 the writer may not write the old file through its mode bits, and may read it only
    // when it is in the old group.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // setgroups and setgid need root, so they run before setuid gives root up. After setuid they
      // would fail.
      const bool became_writer =
          setgroups(row.writers_other_groups.size(), row.writers_other_groups.data()) == 0 &&
          setgid(kWritersGroup) == 0 && setuid(kWriter) == 0;
      // Exit code 2 means the identity could not be taken, 1 that the replacement failed, 0 that
      // it succeeded. _exit keeps the forked copy from running the test process's exit handlers.
      if (!became_writer) _exit(2);
      _exit(Fs().ReplaceFile(path, "new").ok() ? 0 : 1);
    }
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    ASSERT_TRUE(WIFEXITED(wait_status));
    // Code 2 is checked first so that a failed setup is not reported as a failed replacement.
    ASSERT_NE(WEXITSTATUS(wait_status), 2) << "could not become another user";
    ASSERT_EQ(WEXITSTATUS(wait_status), 0) << "the replacement failed";

    EXPECT_EQ(ReadFile(path), "new");
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, kWriter);
    EXPECT_EQ(now.st_gid, row.group_after);
    EXPECT_EQ(now.st_mode & 07777u, 0640u) << std::oct << (now.st_mode & 07777u);
  }
}

TEST(ReplaceFileTest, AFolderOfThatNameIsLeftAlone) {
  TempDir dir;
  ASSERT_TRUE(Fs().CreateDirectory(dir.Path("taken")).ok());
  const Status status = Fs().ReplaceFile(dir.Path("taken"), "new");
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(Fs().DirectoryExists(dir.Path("taken")));
  // The failed call must leave the folder in place and nothing new beside it.
  EXPECT_EQ(Fs().ListFolder(dir.path()), std::vector<std::string>{"taken"});
}

// A small tmpfs in a fresh folder, holding `name` with `contents`.
class TmpfsFile {
 public:
  // Members are initialized in declaration order, so dir_ exists before mount_point_ is taken from
  // it. In destruction mount_ is unmounted before dir_ goes.
  TmpfsFile(std::int64_t size, const std::string& name, const std::string& contents)
      : mount_point_(dir_.Path("mnt")),
        created_(Fs().CreateDirectory(mount_point_).ok()),
        mount_(mount_point_, size),
        path_(mount_point_ + "/" + name) {
    // Contents are written only onto the tmpfs. When mounting failed, nothing is written into the
    // bare folder.
    if (mount_.mounted()) WriteFile(path_, contents);
  }
  // Usable only when the mount folder was made and the tmpfs mounted on it.
  bool usable() const { return created_ && mount_.mounted(); }
  const std::string& failure() const { return mount_.failure(); }
  const std::string& folder() const { return mount_point_; }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string mount_point_;
  bool created_;
  TmpfsMount mount_;
  std::string path_;
};

TEST(ReplaceFileTest, OnAReadOnlyFileSystemFailsAndKeepsTheOldFile) {
  TmpfsFile disk(kMiB, "tarnbeck.ini", "[Options]\nVerify=1\n");
  if (!disk.usable()) GTEST_SKIP() << disk.failure();
  // Writability is checked before the remount, so the later false comes from the read-only remount
  // and not from the folder.
  EXPECT_TRUE(Fs().DirectoryWritable(disk.folder()));
  if (!RemountReadOnly(disk.folder())) {
    GTEST_SKIP() << "cannot remount the tmpfs read-only";
  }
  EXPECT_FALSE(Fs().DirectoryWritable(disk.folder()));

  const Status status = Fs().ReplaceFile(disk.path(), "[Options]\nVerify=0\n");
  ASSERT_FALSE(status.ok());
  // The test expects a read-only file system to be reported as kAccessDenied.
  EXPECT_EQ(status.kind(), ErrorKind::kAccessDenied) << status.detail();
  EXPECT_EQ(ReadFile(disk.path()), "[Options]\nVerify=1\n");
  EXPECT_EQ(Fs().ListFolder(disk.folder()), std::vector<std::string>{"tarnbeck.ini"});
}

TEST(ReplaceFileTest, OnAFullDeviceFailsAndKeepsTheOldFile) {
  const std::string old = RandomBytes(100000, 5);
  TmpfsFile disk(kMiB, "tarnbeck.ini", old);
  if (!disk.usable()) GTEST_SKIP() << disk.failure();

  // The tmpfs holds 1 MiB and the new contents are 2 MiB, so they cannot fit even with the
  // 100000-byte old file gone, and the call must fail with kDiskFull.
  const Status status = Fs().ReplaceFile(disk.path(), RandomBytes(2 * kMiB, 6));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), ErrorKind::kDiskFull) << status.detail();
  EXPECT_TRUE(ReadFile(disk.path()) == old);
  EXPECT_EQ(Fs().ListFolder(disk.folder()), std::vector<std::string>{"tarnbeck.ini"});
}

// The moments at which a writer is killed, from before it writes to after it renamed.
enum class Moment { kAtOnce, kWhileWriting, kWrittenWhole, kRenamed };

// True once the writer of `fresh_size` bytes into `path` has got as far as `moment`; a writer
// that got further counts too, so the moment is never waited for in vain.
bool Reached(Moment moment, const std::string& folder, const std::string& path,
             std::int64_t fresh_size, std::int64_t written) {
  // kAtOnce needs no waiting. For any moment, a file of fresh_size bytes under the final name
  // means the rename is done, because the old contents are only a few bytes long.
  if (moment == Moment::kAtOnce || Fs().SizeByName(path) == fresh_size) return true;
  // kRenamed is reached only through the size test above.
  if (moment == Moment::kRenamed) return false;
  // Any entry named after the file plus a dot, for example "tarnbeck.ini.", counts as the writer's
  // temporary file. One at least `written` bytes long means the writer has come that far.
  const std::string prefix = std::filesystem::path(path).filename().string() + ".";
  for (const std::string& name : Fs().ListFolder(folder)) {
    if (name.starts_with(prefix) && Fs().SizeByName(folder + "/" + name) >= written) return true;
  }
  return false;
}

TEST(ReplaceFileTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  TempDir dir;
  const std::string path = dir.Path("tarnbeck.ini");
  // 64 MiB makes the write long enough for the polling loop to catch the writer in the middle of
  // it.
  const std::int64_t fresh_size = 64 * kMiB;
  const std::string fresh = RandomBytes(fresh_size, 9);
  // The seed goes into the trace, so a failing run can be repeated with the same kill points.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  // A partial write is drawn from 1 to fresh_size - 1 bytes, never nothing and never the whole.
  std::uniform_int_distribution<std::int64_t> part_written(1, fresh_size - 1);

  int old_seen = 0, fresh_seen = 0, temporaries_left = 0;
  // Twelve rounds with round % 4 test each of the four moments three times.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // Emptying the folder also removes temporary files left by the writer killed in the round
    // before.
    for (const std::string& name : Fs().ListFolder(dir.path())) {
      ASSERT_TRUE(Fs().RemoveFile(dir.Path(name)).ok());
    }
    const std::string old = "[Options]\nround=" + std::to_string(round) + "\n";
    WriteFile(path, old);
    const auto moment = static_cast<Moment>(round % 4);
    // kWrittenWhole waits for a temporary file of all 64 MiB. kWhileWriting waits for the random
    // part. kAtOnce and kRenamed never look at `written`.
    const std::int64_t written =
        moment == Moment::kWrittenWhole ? fresh_size : part_written(random);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(Fs().ReplaceFile(path, fresh).ok() ? 0 : 1);
    int status = 0;
    // The loop polls without blocking until the child has ended on its own or has reached the
    // moment. `ended` is updated on every pass, so a writer that finished is never killed.
    bool ended = false;
    while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
           !Reached(moment, dir.path(), path, fresh_size, written)) {
    }
    if (!ended) {
      kill(child, SIGKILL);
      // Waiting for the killed child reaps it and fills `status` for the check below.
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }

    const std::string now = ReadFile(path);
    if (now == old) {
      ++old_seen;
    } else {
      // Only sizes are printed, since the contents are 64 MiB of random bytes.
      ASSERT_TRUE(now == fresh) << "the file holds " << now.size() << " bytes, neither the old "
                                << old.size() << " nor the new " << fresh.size();
      ++fresh_seen;
    }
    // After kRenamed, or when the writer exited with 0, only the new contents are acceptable. A
    // killed child never counts as exited.
    if (moment == Moment::kRenamed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      EXPECT_TRUE(now == fresh);
    }
    // Every entry but the file itself is a temporary file left by the writer.
    temporaries_left += static_cast<int>(Fs().ListFolder(dir.path()).size()) - 1;
  }
  // A killed writer may leave its temporary file beside the file; nothing reads it.
  std::cout << "old " << old_seen << ", new " << fresh_seen << ", temporary files left "
            << temporaries_left << "\n";
}

// --- Folders ---------------------------------------------------------------------------------

TEST(CreateDirectoriesTest, CreatesEveryMissingFolder) {
  struct Row {
    const char* name;
    std::vector<std::string> existing_folders;
    std::string path;
  };
  // Trailing separators, doubled separators and dot parts must name the same folders as the plain
  // spelling. "all exist" must succeed with nothing left to create.
  const Row rows[] = {
      {"one level", {}, "a"},
      {"three levels", {}, "a/b/c"},
      {"some exist", {"a", "a/b"}, "a/b/c/d"},
      {"all exist", {"a", "a/b"}, "a/b"},
      {"trailing separator", {}, "a/b/"},
      {"doubled separators", {}, "a//b"},
      {"dot parts", {}, "a/./b/../c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    for (const std::string& folder : row.existing_folders) {
      ASSERT_TRUE(Fs().CreateDirectory(dir.Path(folder)).ok());
    }
    const Status status = Fs().CreateDirectories(dir.Path(row.path));
    ASSERT_TRUE(status.ok()) << status.detail();
    EXPECT_TRUE(Fs().DirectoryExists(dir.Path(row.path)));
  }
}

TEST(CreateDirectoriesTest, AFileInTheWayIsAnError) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  struct Row {
    std::string path;
    ErrorKind kind;
  };
  // A file at the first missing level gives kAlreadyExists even when more levels follow. The empty
  // path gives kNotFound.
  const Row rows[] = {
      {dir.Path("file"), ErrorKind::kAlreadyExists},
      {dir.Path("file/a/b"), ErrorKind::kAlreadyExists},  // the name of the first folder is taken
      {"", ErrorKind::kNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const Status status = Fs().CreateDirectories(row.path);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.kind(), row.kind) << status.detail();
  }
  // None of the failed calls may touch the file in the way.
  EXPECT_EQ(ReadFile(dir.Path("file")), "x");
}

TEST(CreateDirectoriesTest, OnAReadOnlyFileSystemExistingFoldersAreFineAndNewOnesFail) {
  TempDir dir;
  const std::string mount_point = dir.Path("mnt");
  ASSERT_TRUE(Fs().CreateDirectory(mount_point).ok());
  TmpfsMount mount(mount_point, kMiB);
  if (!mount.mounted()) GTEST_SKIP() << mount.failure();
  // "a" is made before the remount. Afterwards asking for it again succeeds without writing, while
  // "a/b" needs a write and must fail.
  ASSERT_TRUE(Fs().CreateDirectory(mount_point + "/a").ok());
  if (!RemountReadOnly(mount_point)) {
    GTEST_SKIP() << "cannot remount the tmpfs read-only";
  }
  EXPECT_TRUE(Fs().CreateDirectories(mount_point + "/a").ok());
  const Status status = Fs().CreateDirectories(mount_point + "/a/b");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), ErrorKind::kAccessDenied) << status.detail();
}

TEST(DirectoryWritableTest, OnlyAnExistingFolderWeMayWriteTo) {
  TempDir dir;
  WriteFile(dir.Path("file"), "x");
  EXPECT_TRUE(Fs().DirectoryWritable(dir.path()));
  EXPECT_FALSE(Fs().DirectoryWritable(dir.Path("file")));
  EXPECT_FALSE(Fs().DirectoryWritable(dir.Path("missing")));
  // A plain file, a missing path and the empty path all count as not writable.
  EXPECT_FALSE(Fs().DirectoryWritable(""));
}

TEST(ListFolderTest, NamesEveryEntryButDotAndDotDot) {
  TempDir dir;
  WriteFile(dir.Path("a.ini"), "");
  WriteFile(dir.Path(".hidden"), "");
  // The name with non-ASCII characters must come back as the same bytes. Sorted puts it last
  // because its UTF-8 bytes are above 0x7F.
  WriteFile(dir.Path("Русский.lng"), "");
  ASSERT_TRUE(Fs().CreateDirectory(dir.Path("sub")).ok());
  ASSERT_TRUE(Fs().CreateDirectory(dir.Path("empty")).ok());
  WriteFile(dir.Path("sub/inner"), "");

  EXPECT_EQ(Sorted(Fs().ListFolder(dir.path())),
            (std::vector<std::string>{".hidden", "a.ini", "empty", "sub", "Русский.lng"}));
  EXPECT_EQ(Fs().ListFolder(dir.Path("sub")), std::vector<std::string>{"inner"});
  EXPECT_TRUE(Fs().ListFolder(dir.Path("empty")).empty());
  // A missing folder, a plain file and the empty path all list as empty rather than failing.
  EXPECT_TRUE(Fs().ListFolder(dir.Path("missing")).empty());
  EXPECT_TRUE(Fs().ListFolder(dir.Path("a.ini")).empty());
  EXPECT_TRUE(Fs().ListFolder("").empty());
}

// --- UserConfigFolder ------------------------------------------------------------------------

// The home folder of the user database's entry, as the last fallback finds it.
std::string DatabaseConfigFolder() {
  const passwd* entry = getpwuid(getuid());
  // No entry, no home or a relative home gives "", which the rows then expect as the result.
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return "";
  std::string home = entry->pw_dir;
  while (!home.empty() && home.back() == '/') home.pop_back();
  return home + "/.config";
}

TEST(UserConfigFolderTest, XdgConfigHomeThenHomeThenTheUserDatabase) {
  struct Row {
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::string expected;
  };
  // XDG_CONFIG_HOME wins when it is absolute, with trailing slashes trimmed, though "/" stays "/".
  // An empty or relative value falls back to HOME plus "/.config". An unset, empty or relative
  // HOME falls back to the user database.
  const Row rows[] = {
      {"/x/config", "/home/u", "/x/config"},
      {"/x/config//", "/home/u", "/x/config"},
      {"/", "/home/u", "/"},
      {"relative/config", "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"},
      {std::nullopt, "/home/u", "/home/u/.config"},
      {std::nullopt, "/home/u/", "/home/u/.config"},
      {std::nullopt, "/", "/.config"},
      {std::nullopt, std::nullopt, DatabaseConfigFolder()},
      {std::nullopt, "", DatabaseConfigFolder()},
      {std::nullopt, "relative", DatabaseConfigFolder()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "XDG_CONFIG_HOME " << row.xdg_config_home.value_or("-")
                                      << ", HOME " << row.home.value_or("-"));
    // Both variables are set for this loop pass only, so each row starts from its own environment.
    ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg_config_home);
    ScopedEnv home("HOME", row.home);
    EXPECT_EQ(Fs().UserConfigFolder(), row.expected);
  }
}

}  // namespace
}  // namespace tarnbeck::platform
