// The settings file's values through real files: what a write leaves in the file, what a read
// takes from it, which files are left alone, and where the file is.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/source_list.h"
#include "platform/file_system.h"
#ifndef _WIN32
#include "tests/platform/tmpfs_mount.h"
#endif
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using settings::ReadSettings;
using settings::SettingsValues;
using settings::WriteSettings;

// The fields of the values, for comparing and printing them whole.
auto Fields(const SettingsValues& v) {
  // std::tie makes a tuple of references, so a single EXPECT_EQ compares every field and gtest
  // prints them all when they differ.
  return std::tie(v.Source, v.Destination, v.Language, v.Sound, v.SaveNotComplete, v.DeleteComplete,
                  v.Verify, v.ExitOnEnd, v.WaitForDeviceMs);
}

// Values that differ from the built-in ones in every field.
SettingsValues OtherValues() {
  // Used as the starting values before a read, so a field the read leaves alone can be told from
  // one it sets. For example, 90 000 ms here differs from the 30m written for the built-in values.
  return SettingsValues{.Source = "/given/source",
                        .Destination = "/given/dest",
                        .Language = "Given",
                        .Sound = "/given/sound.wav",
                        .SaveNotComplete = false,
                        .DeleteComplete = false,
                        .Verify = false,
                        .ExitOnEnd = false,
                        .WaitForDeviceMs = 90'000};
}

#ifndef _WIN32
// Makes the tmpfs mounted on `folder` read-only; false when it cannot be done here.
bool RemountReadOnly(const std::string& folder) {
  // The folder is single-quoted for the shell, and 2>&1 sends mount's errors to its standard
  // output. std::system returns 0 only when the command ran and exited with status 0.
  return std::system(("mount -o remount,ro '" + folder + "' 2>&1").c_str()) == 0;
}
#endif

// A file whose reading fails, as a file without read permission does for a user (the tests run
// as root, which reads every file).
class UnreadableFile final : public platform::FileSystemWrapper {
 public:
  explicit UnreadableFile(std::string path)
      : FileSystemWrapper(platform::SystemFileSystem()), path_(std::move(path)) {}
  platform::Result<std::string> ReadWholeFile(const std::string& path,
                                              std::int64_t max_bytes) const override {
    // Only the exact path given fails, with kAccessDenied; any other path is read from the real
    // file system.
    if (path == path_) {
      return platform::Status::Error(platform::ErrorKind::kAccessDenied, "read '" + path + "'");
    }
    return target().ReadWholeFile(path, max_bytes);
  }

 private:
  std::string path_;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  // The members are initialized in the order they are declared, and path is built from dir, so dir
  // must stay declared above path.
  TempDir dir;
  const platform::FileSystem& fs = platform::SystemFileSystem();
  std::string path = dir.Path("tarnbeck.ini");
};

// Writing the built-in values writes every key in its section, even where the value is empty. This
// shows the built-in values: language Русский, every flag 1, and a wait of 30m.
TEST_F(SettingsFileTest, TheBuiltInValuesAreWrittenAsEveryKey) {
  ASSERT_TRUE(WriteSettings(fs, path, SettingsValues{}).ok());
  EXPECT_EQ(ReadFile(path),
            "[Files]\nSource=\nDestination=\n"
            "[Options]\nLanguage=Русский\nSound=\nSaveNotComplete=1\nDeleteComplete=1\n"
            "Verify=1\nExitOnEnd=1\nWaitForDevice=30m\n");
}

TEST_F(SettingsFileTest, TheWaitForALostDeviceIsReadAsADuration) {
  struct Case {
    // A bare number is read as seconds ("90" gives 90 000), and the units ms, s, m and h are
    // taken. A negative value, a word, a space before the unit, an empty value and "99999999999h"
    // all leave the earlier value of 1 000 in place.
    const char* stored;
    std::int64_t ms;  // what is read over a value of 1 s
  };
  for (const Case& c :
       {Case{"30m", 1'800'000}, Case{"2s", 2'000}, Case{"90", 90'000}, Case{"0", 0},
        Case{"1h", 3'600'000}, Case{"250ms", 250}, Case{"-5s", 1'000}, Case{"ten", 1'000},
        Case{"5 s", 1'000}, Case{"", 1'000}, Case{"99999999999h", 1'000}}) {
    WriteFile(path, std::string("[Options]\nWaitForDevice=") + c.stored + "\n");
    SettingsValues values;
    values.WaitForDeviceMs = 1'000;
    ASSERT_TRUE(ReadSettings(fs, path, values));
    EXPECT_EQ(values.WaitForDeviceMs, c.ms) << c.stored;
  }
  // Whatever unit the writer picks, reading the file back gives the same milliseconds. The file is
  // printed on failure to show the form that was written.
  for (const std::int64_t ms : {0LL, 250LL, 2'000LL, 90'000LL, 1'800'000LL, 7'200'000LL}) {
    SettingsValues values;
    values.WaitForDeviceMs = ms;
    ASSERT_TRUE(WriteSettings(fs, path, values).ok());
    SettingsValues read;
    ASSERT_TRUE(ReadSettings(fs, path, read));
    EXPECT_EQ(read.WaitForDeviceMs, ms) << ReadFile(path);
  }
}

TEST_F(SettingsFileTest, EveryValueComesBackExactly) {
  std::string long_list = "/data/";
  // Names are appended until the value passes 3000 characters, giving a source list far longer
  // than an ordinary key line.
  for (int i = 0; long_list.size() < 3000; ++i) long_list += "\rfile number " + std::to_string(i);
  std::string every_control_character;
  // Characters 1 to 31, then 127 below; NUL is not included.
  for (char c = 1; c < 0x20; ++c) every_control_character += c;
  every_control_character += '\x7f';
  // These values hold CR, LF, "=", ";", "[", "%", quotes, leading and trailing spaces and tabs,
  // Cyrillic, and text shaped like a section and a key. Each must come back byte for byte, so
  // nothing in a value may be read back as a line end, a section, a key, a comment or quoting.
  const std::vector<SettingsValues> cases = {
      SettingsValues{},
      SettingsValues{.Source = "/data/\ra.bin\rb.bin\rc.bin",
                     .Destination = "/dest",
                     .Language = "English",
                     .Sound = "/sounds/ding.wav",
                     .SaveNotComplete = true,
                     .DeleteComplete = false,
                     .Verify = true,
                     .ExitOnEnd = false},
      SettingsValues{.Source = "/data/ a=b;c[d]%41 e.bin ",
                     .Destination = "/dest/ x=y ",
                     .Language = "Deutsch",
                     .Sound = "\t/sounds/tab.wav\t",
                     .SaveNotComplete = false,
                     .DeleteComplete = true,
                     .Verify = false,
                     .ExitOnEnd = true},
      SettingsValues{.Source = "/данные/Папка/файл.bin",
                     .Destination = "/куда",
                     .Language = "Русский",
                     .Sound = "/звук.wav",
                     .SaveNotComplete = false,
                     .DeleteComplete = false,
                     .Verify = false,
                     .ExitOnEnd = false},
      SettingsValues{.Source = long_list,
                     .Destination = "\"/quoted dest\"",
                     .Language = "\"Quoted\"",
                     .Sound = "\"/quoted path\"",
                     .SaveNotComplete = true,
                     .DeleteComplete = true,
                     .Verify = true,
                     .ExitOnEnd = true},
      SettingsValues{.Source = "/a\r\nb\nc\r" + every_control_character,
                     .Destination = "[Options]\nVerify=0",
                     .Language = "%0D%%",
                     .Sound = "; not a comment",
                     .SaveNotComplete = true,
                     .DeleteComplete = false,
                     .Verify = false,
                     .ExitOnEnd = true},
  };
  for (const SettingsValues& written : cases) {
    SCOPED_TRACE(written.Source.substr(0, 40));
    ASSERT_TRUE(WriteSettings(fs, path, written).ok());
    // Starting from OtherValues, every field must be set by the read for the comparison to pass.
    SettingsValues read = OtherValues();
    ASSERT_TRUE(ReadSettings(fs, path, read));
    EXPECT_EQ(Fields(read), Fields(written));
  }
}

TEST_F(SettingsFileTest, AKeyTheFileDoesNotHoldKeepsTheGivenValue) {
  // Only Destination, Sound and Verify are held in the right sections. Source lies in [Other], so
  // it must not be taken.
  WriteFile(path, "[Files]\nDestination=\n[Options]\nSound=/s.wav\nVerify=1\n[Other]\nSource=x\n");
  SettingsValues values = OtherValues();
  ASSERT_TRUE(ReadSettings(fs, path, values));
  SettingsValues expected = OtherValues();
  expected.Destination = "";  // an empty value is a value
  expected.Sound = "/s.wav";
  expected.Verify = true;
  EXPECT_EQ(Fields(values), Fields(expected));
}

// With no file, ReadSettings returns false and leaves every value as it was given.
TEST_F(SettingsFileTest, WithoutAFileNothingIsRead) {
  SettingsValues values = OtherValues();
  EXPECT_FALSE(ReadSettings(fs, path, values));
  EXPECT_EQ(Fields(values), Fields(OtherValues()));
}

TEST_F(SettingsFileTest, FlagsReadAsNumbersAndAreWrittenAsOneOrZero) {
  struct Case {
    std::string stored;
    bool read;
  };
  // Any nonzero number reads as true ("2" and "-1"); zero, a word and an empty value read as
  // false.
  const Case cases[] = {
      {"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"junk", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteFile(path, "[Options]\nSaveNotComplete=" + c.stored + "\nDeleteComplete=" + c.stored +
                        "\nVerify=" + c.stored + "\nExitOnEnd=" + c.stored + "\n");
    SettingsValues values;
    // Each flag starts at the opposite of the expected result, so a read that did not set it would
    // fail the checks below.
    values.SaveNotComplete = values.DeleteComplete = values.Verify = values.ExitOnEnd = !c.read;
    ASSERT_TRUE(ReadSettings(fs, path, values));
    EXPECT_EQ(values.SaveNotComplete, c.read);
    EXPECT_EQ(values.DeleteComplete, c.read);
    EXPECT_EQ(values.Verify, c.read);
    EXPECT_EQ(values.ExitOnEnd, c.read);
    // Writing back turns any true value into "1" and any false value into "0", and the four flags
    // must appear together in this order.
    ASSERT_TRUE(WriteSettings(fs, path, values).ok());
    const std::string flag = c.read ? "1" : "0";
    EXPECT_NE(ReadFile(path).find("SaveNotComplete=" + flag + "\nDeleteComplete=" + flag +
                                  "\nVerify=" + flag + "\nExitOnEnd=" + flag + "\n"),
              std::string::npos)
        << ReadFile(path);
  }
}

TEST_F(SettingsFileTest, LinesOfOthersAreKeptByteForByte) {
  // The file mixes lines the program owns with a comment, an unknown key, a blank line and another
  // section's Source key.
  WriteFile(path,
            "; written by hand\r\n"
            "[Files]\r\n"
            "Source=/old\r\n"
            "Note=keep me = as I am  \r\n"
            "\r\n"
            "[Elsewhere]\r\n"
            "Source=not ours\r\n"
            "[Options]\r\n"
            "Language=English\r\n");
  // Only the files and the language are given; every other field keeps its built-in value, so it
  // is written as 1 or 30m.
  ASSERT_TRUE(WriteSettings(fs, path,
                            SettingsValues{.Source = "/new/file.bin",
                                           .Destination = "/dest",
                                           .Language = "English",
                                           .Sound = {}})
                  .ok());
  // Foreign lines stay as they were, and known keys are replaced where they stand. A missing key
  // is added after its section's last key line, ahead of the blank line, using the file's CR LF
  // ends. The Source of [Elsewhere] is not touched.
  EXPECT_EQ(ReadFile(path),
            "; written by hand\r\n"
            "[Files]\r\n"
            "Source=/new/file.bin\r\n"
            "Note=keep me = as I am  \r\n"
            "Destination=/dest\r\n"
            "\r\n"
            "[Elsewhere]\r\n"
            "Source=not ours\r\n"
            "[Options]\r\n"
            "Language=English\r\n"
            "Sound=\r\n"
            "SaveNotComplete=1\r\n"
            "DeleteComplete=1\r\n"
            "Verify=1\r\n"
            "ExitOnEnd=1\r\n"
            "WaitForDevice=30m\r\n");
}

TEST_F(SettingsFileTest, AWindows1251FileIsReadAndRewrittenInUtf8) {
  // "[Options]\r\nLanguage=Русский\r\n" with the name in Windows-1251.
  WriteFile(path, "[Options]\r\nLanguage=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\nVerify=0\r\n");
  SettingsValues values = OtherValues();
  values.Verify = true;
  // Both the converted language name and Verify=0 are taken from the same file.
  ASSERT_TRUE(ReadSettings(fs, path, values));
  EXPECT_EQ(values.Language, "Русский");
  EXPECT_FALSE(values.Verify);
  ASSERT_TRUE(WriteSettings(fs, path, values).ok());
  const std::string after = ReadFile(path);
  // The language is rewritten in UTF-8, and the file's CR LF line ends stay.
  EXPECT_NE(after.find("Language=Русский\r\n"), std::string::npos) << after;
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNeitherReadNorReplaced) {
  // A comment of kMaxSettingsFileBytes characters alone makes the file larger than the reader
  // takes.
  const std::string oversized =
      "[Options]\nVerify=1\n; " + std::string(settings::kMaxSettingsFileBytes, 'x') + "\n";
  const std::string unreadable = "[Options]\nVerify=1\n";
  // Reads of this path fail even though the file on disk exists and has readable contents.
  const UnreadableFile unreadable_fs(path);
  struct Case {
    const char* what;
    const platform::FileSystem& fs;
    std::string contents;
    platform::ErrorKind error;
  };
  const Case cases[] = {
      {"too large", fs, oversized, platform::ErrorKind::kTooLarge},
      {"unreadable", unreadable_fs, unreadable, platform::ErrorKind::kAccessDenied},
  };
  // In both cases the read returns false and changes nothing. A write then fails with the same
  // error kind as the read instead of replacing the file, so the file's bytes stay as before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.contents);
    SettingsValues values = OtherValues();
    EXPECT_FALSE(ReadSettings(c.fs, path, values));
    EXPECT_EQ(Fields(values), Fields(OtherValues()));
    const platform::Status written = WriteSettings(c.fs, path, values);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.kind(), c.error);
    EXPECT_EQ(ReadFile(path), c.contents);
  }
}

// A source list of `items` files of one folder, each name `name_length` characters long.
std::string JobOf(int items, std::size_t name_length) {
  // Each item is a CR followed by "IMG_<100000+i>.jpg", padded on the left with 'p' to
  // name_length. For example, with 24 the 14-character name gets 10 'p' in front. name_length must
  // be at least the name's own length.
  std::string list = "/home/user/photos/2024";
  // The reserve covers one CR plus name_length characters for each item.
  list.reserve(list.size() + static_cast<std::size_t>(items) * (name_length + 1));
  for (int i = 0; i < items; ++i) {
    std::string name = "IMG_" + std::to_string(100'000 + i) + ".jpg";
    name.insert(0, name_length - name.size(), 'p');
    list += engine::kCR + name;
  }
  return list;
}

// Whatever the job, the file written is one the reader takes: a job too large for it is left out
// (then the lines of others, when even that is too much), and the options and the language are
// always written.
TEST_F(SettingsFileTest, AWriteNeverMakesAFileTooLargeToRead) {
  const std::int64_t limit = settings::kMaxSettingsFileBytes;
  const std::string ordinary_job = JobOf(100'000, 24);  // past the 1 MiB of earlier versions
  const std::string huge_job = JobOf(100'000, 700);     // past the limit
  // Checked first so each case tests what it claims: the ordinary job is about 100 000 × 25 bytes
  // and the huge one about 100 000 × 701 bytes.
  ASSERT_GT(static_cast<std::int64_t>(ordinary_job.size()), std::int64_t{1} << 20);
  ASSERT_GT(static_cast<std::int64_t>(huge_job.size()), limit);
  // others_line leaves about 4000 bytes under the limit, room for the options but not for the
  // ordinary job. others_filling leaves about 40 bytes, not even room for the options.
  const std::string others_line = "; " + std::string(static_cast<std::size_t>(limit) - 4000, 'o');
  const std::string others_filling = "; " + std::string(static_cast<std::size_t>(limit) - 40, 'o');
  struct Case {
    const char* what;
    std::string file_before;  // "" for no file
    std::string job;
    bool job_kept;
    bool others_kept;
  };
  const Case cases[] = {
      {"100,000 items", "", ordinary_job, true, false},
      {"100,000 items of long names", "", huge_job, false, false},
      {"100,000 items beside the lines of others", others_line + "\n", ordinary_job, false, true},
      {"lines of others that leave no room", others_filling + "\n", "/a\rb.bin", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from file_before alone, with no file at all when it is empty.
    std::filesystem::remove(path);
    if (!c.file_before.empty()) WriteFile(path, c.file_before);
    SettingsValues written = OtherValues();
    written.Source = c.job;

    // The write succeeds in every case: parts are dropped rather than the write failing.
    ASSERT_TRUE(WriteSettings(fs, path, written).ok());
    EXPECT_LE(FileSize(path), limit);
    SettingsValues read = SettingsValues{};
    ASSERT_TRUE(ReadSettings(fs, path, read)) << "the file written cannot be read";
    SettingsValues expected = written;
    // When the job is left out, the destination goes with it, so both read back empty while the
    // options and the language keep their written values.
    if (!c.job_kept) {
      expected.Source.clear();
      expected.Destination.clear();
    }
    // EXPECT_TRUE rather than EXPECT_EQ keeps gtest from printing megabytes of values on failure;
    // the size check below gives a short clue instead.
    EXPECT_TRUE(Fields(read) == Fields(expected));
    EXPECT_EQ(read.Source.size(), expected.Source.size());
    if (c.job_kept) {
      // All 100 000 items must be counted after the folder, so no item was lost on the way.
      EXPECT_EQ(engine::CountSourceItems(read.Source), 100'000);
    }
    // "; oooo" appears only in the comment line written beforehand, so finding it tells whether
    // the lines of others were kept.
    EXPECT_EQ(ReadFile(path).find("; oooo") != std::string::npos, c.others_kept);
  }
}

// Values that alone exceed the limit (a language name of that size) leave the file as it was.
TEST_F(SettingsFileTest, ValuesThatAloneExceedTheLimitAreNotWritten) {
  WriteFile(path, "[Options]\nVerify=0\n");
  SettingsValues written;
  // A language name as long as the whole limit leaves no room for anything else. The write fails
  // with kTooLarge and the file is left untouched.
  written.Language = std::string(static_cast<std::size_t>(settings::kMaxSettingsFileBytes), 'L');
  const platform::Status status = WriteSettings(fs, path, written);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.kind(), platform::ErrorKind::kTooLarge);
  EXPECT_EQ(ReadFile(path), "[Options]\nVerify=0\n");
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenKeepsWhatItHeld) {
#ifdef _WIN32
  GTEST_SKIP() << "makes a tmpfs read-only: a mount of Linux";
#else
  // A read-only file system: the tests run as root, where permission bits would not stop it.
  const std::string folder = dir.Path("ro");
  std::filesystem::create_directory(folder);
  // A 1 MiB tmpfs is mounted on the folder; where mounting cannot be done, the test is skipped
  // with the reason.
  const TmpfsMount mount(folder, 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << mount.failure();
  const std::string ro_path = folder + NativePath("/tarnbeck.ini");
  WriteFile(ro_path, "[Options]\nVerify=0\n");
  // The file is written before the remount, so there is content that must survive the failed
  // write.
  ASSERT_TRUE(RemountReadOnly(folder));
  EXPECT_FALSE(WriteSettings(fs, ro_path, SettingsValues{}).ok());
  EXPECT_EQ(ReadFile(ro_path), "[Options]\nVerify=0\n");
#endif
}

TEST_F(SettingsFileTest, AMissingFolderIsCreated) {
  // Neither config/ nor config/tarnbeck/ exists yet, so the write must create both levels before
  // writing the file.
  const std::string nested = dir.Path(NativePath("config/tarnbeck/tarnbeck.ini"));
  SettingsValues written;
  written.Source = "/a.bin";
  written.Destination = "/dest";
  ASSERT_TRUE(WriteSettings(fs, nested, written).ok());
  SettingsValues read = OtherValues();
  ASSERT_TRUE(ReadSettings(fs, nested, read));
  EXPECT_EQ(Fields(read), Fields(written));
}

// Where the program lies and where the user's configuration goes: what a test cannot choose for
// the program that runs it.
class ProgramAt final : public platform::FileSystemWrapper {
 public:
  // Only the executable path and the configuration folder are replaced here; the wrapped target is
  // the real system file system.
  ProgramAt(std::string executable, std::string config)
      : FileSystemWrapper(platform::SystemFileSystem()),
        executable_(std::move(executable)),
        config_(std::move(config)) {}
  std::string ExecutablePath() const override { return executable_; }
  std::string UserConfigFolder() const override { return config_; }

 private:
  std::string executable_;
  std::string config_;
};

// Where the settings go in the configuration folder `config`.
std::string InProgramFolder(const std::string& config) {
  // For example, a configuration folder "/c" gives "/c", a separator, kProgramFolderName, a
  // separator, then "tarnbeck.ini".
  return config + platform::kPathSeparator + platform::kProgramFolderName +
         platform::kPathSeparator + "tarnbeck.ini";
}

struct PathCase {
  std::string executable;
  std::string config;
  std::string settings_path;
};

void ExpectSettingsPaths(const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.executable + " | " + c.config);
    // SettingsFilePath is given only the file system, so the path follows from these two answers
    // and from what lies on disk.
    EXPECT_EQ(settings::SettingsFilePath(ProgramAt(c.executable, c.config)), c.settings_path);
  }
}

TEST_F(SettingsFileTest, TheFileLiesBesideAProgramInAWritableFolder) {
  const std::string bin = dir.Path("bin");
  std::filesystem::create_directory(bin);
  const std::string config = dir.Path("config");
  const std::string in_config = InProgramFolder(config);
  // Beside a program in a writable folder, the file takes the executable's name with its last
  // extension replaced by ".ini", or with ".ini" appended when there is none. A name that is
  // empty, has no folder, or lies directly at the root goes to the configuration folder instead.
  ExpectSettingsPaths({
      {bin + NativePath("/tarnbeck"), config, bin + NativePath("/tarnbeck.ini")},
      {bin + NativePath("/tarnbeck.bin"), config, bin + NativePath("/tarnbeck.ini")},
      {bin + NativePath("/my.copier.exe"), config, bin + NativePath("/my.copier.ini")},
      {bin + NativePath("/.tarnbeck"), config,
       bin + NativePath("/.tarnbeck.ini")},  // a leading dot starts no extension
      // A program that cannot be named: the configuration folder.
      {"", config, in_config},
      {"tarnbeck", config, in_config},
      {NativePath("/tarnbeck"), config, in_config},
  });
}

TEST_F(SettingsFileTest, BesideAProgramInAReadOnlyFolderOnlyAnExistingFileIsUsed) {
#ifdef _WIN32
  GTEST_SKIP() << "makes a tmpfs read-only: a mount of Linux";
#else
  const std::string bin = dir.Path("bin");
  std::filesystem::create_directory(bin);
  const TmpfsMount mount(bin, 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << mount.failure();
  // The file is written empty before the remount; only its existence matters.
  WriteFile(bin + NativePath("/old.ini"), "");
  ASSERT_TRUE(RemountReadOnly(bin));
  const std::string config = dir.Path("config");
  // An existing old.ini beside "old" is used even on a read-only folder, while "tarnbeck" with no
  // file goes to the configuration folder. With no configuration folder either, the path beside
  // the program is returned all the same.
  ExpectSettingsPaths({
      {bin + NativePath("/old"), config, bin + NativePath("/old.ini")},
      {bin + NativePath("/tarnbeck"), config, InProgramFolder(config)},
      // No configuration folder either: beside the program all the same.
      {bin + NativePath("/tarnbeck"), "", bin + NativePath("/tarnbeck.ini")},
  });
#endif
}

// An installed program (<prefix>/bin beside <prefix>/share/tarnbeck/lang) keeps its file in the
// configuration folder, even where it could write beside itself (these tests may run as root) and
// even when a file lies there already; a copy in a folder of its own keeps it beside itself.
TEST_F(SettingsFileTest, AnInstalledProgramKeepsItsFileInTheConfigurationFolder) {
  const std::string usr = dir.Path("usr");
  std::filesystem::create_directories(usr + NativePath("/bin"));
  std::filesystem::create_directories(usr + NativePath("/share/tarnbeck/lang"));
  WriteFile(usr + NativePath("/bin/tarnbeck.ini"), "");
  const std::string opt = dir.Path("opt");  // a prefix without language files: not an install
  std::filesystem::create_directories(opt + NativePath("/bin"));
  const std::string portable = dir.Path("Tarnbeck");
  // Here share/tarnbeck/lang lies beside the program itself, not beside a parent bin/, so this
  // copy keeps its file next to itself.
  std::filesystem::create_directories(portable + NativePath("/share/tarnbeck/lang"));
  const std::string config = dir.Path("config");
  const std::string in_config = InProgramFolder(config);
  // An installed program with no configuration folder gets "" (no settings file), unlike the
  // read-only case above, which falls back to beside the program.
  ExpectSettingsPaths({
      {usr + NativePath("/bin/tarnbeck"), config, in_config},
      {usr + NativePath("/bin/tarnbeck-cli"), config, in_config},
      {usr + NativePath("/bin/tarnbeck"), "",
       ""},  // no configuration folder: no settings file at all
      {opt + NativePath("/bin/tarnbeck"), config, opt + NativePath("/bin/tarnbeck.ini")},
      {portable + NativePath("/tarnbeck"), config, portable + NativePath("/tarnbeck.ini")},
  });
}

TEST(DriveFixUpTest, OnlyADriveLetterAndAColonWithoutSeparatorGetOne) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Only a letter followed by a colon and then no separator gains one: "D:file.txt" becomes
  // "D:\\file.txt" and "C:" becomes "C:\\". A digit before the colon, a UNC path, a relative path
  // and "" stay as they are.
  for (const Case& c :
       {Case{"D:file.txt", "D:\\file.txt"}, Case{"C:\\data\\a", "C:\\data\\a"},
        Case{"\\\\server\\share\\a", "\\\\server\\share\\a"}, Case{"C:", "C:\\"}, Case{"ab", "ab"},
        Case{"1:x", "1:x"}, Case{"relative\\a", "relative\\a"}, Case{"", ""}}) {
    // The separator is passed in, so the backslash rule is checked the same way on every platform.
    EXPECT_EQ(settings::DriveFixUp(c.in, '\\'), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tarnbeck::testing
