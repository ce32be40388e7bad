#include "settings/settings_file.h"

#include <cctype>
#include <optional>

#include "platform/long_path.h"
#include "settings/ini_document.h"
#include "settings/install_layout.h"
#include "settings/wait_duration.h"

namespace tarnbeck::settings {
namespace {

constexpr std::string_view kFiles = "Files";
constexpr std::string_view kOptions = "Options";
constexpr std::string_view kWaitForDevice = "WaitForDevice";

// The four options' keys and their values, in the order they are read and written.
template <typename Values>
auto OptionKeys(Values& v) {
  using Flag = decltype(&v.SaveNotComplete);
  return std::array<std::pair<std::string_view, Flag>, 4>{{
      {"SaveNotComplete", &v.SaveNotComplete},
      {"DeleteComplete", &v.DeleteComplete},
      {"Verify", &v.Verify},
      {"ExitOnEnd", &v.ExitOnEnd},
  }};
}

// The settings document as the file holds it now, so that a write keeps its other lines; an empty
// document when there is no file; the failure for a file that cannot be read (or is too large),
// which a write must not replace with only its own keys.
platform::Result<IniDocument> CurrentDocument(const platform::FileSystem& fs,
                                              const std::string& path) {
  if (!fs.FileExists(path)) return IniDocument();
  auto bytes = fs.ReadWholeFile(path, kMaxSettingsFileBytes);
  if (!bytes.ok()) return bytes.status();
  return IniDocument::Parse(bytes.value());
}

// The text of `doc` with every value of `values` set in it.
std::string TextWith(IniDocument doc, const SettingsValues& values) {
  doc.Set(kFiles, "Source", values.Source);
  doc.Set(kFiles, "Destination", values.Destination);
  doc.Set(kOptions, "Language", values.Language);
  doc.Set(kOptions, "Sound", values.Sound);
  for (const auto& [key, flag] : OptionKeys(values)) doc.Set(kOptions, key, *flag ? "1" : "0");
  doc.Set(kOptions, kWaitForDevice, FormatWaitDuration(values.WaitForDeviceMs));
  return doc.Serialize();
}

// True when ReadSettings takes a file of this text.
bool Readable(const std::string& text) {
  return static_cast<std::int64_t>(text.size()) <= kMaxSettingsFileBytes;
}

}  // namespace

std::string SettingsFilePath(const platform::FileSystem& fs) {
  const char separator = platform::kPathSeparator;
  const std::string config = fs.UserConfigFolder();
  const std::string in_config =
      config + separator + platform::kProgramFolderName + separator + "tarnbeck.ini";
  const std::string exe = fs.ExecutablePath();
  // An installed program never writes into its prefix, whoever runs it (root included).
  if (RunsInstalled(fs, exe)) return config.empty() ? std::string() : in_config;
  const std::size_t last = exe.rfind(separator);
  if (last == std::string::npos || last == 0) return in_config;  // the executable cannot be named
  const std::string folder = exe.substr(0, last);
  std::string name = exe.substr(last + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  const std::string beside = folder + separator + name + ".ini";
  if (fs.FileExists(beside) || fs.DirectoryWritable(folder) || config.empty()) return beside;
  return in_config;
}

std::string RecordFolder(const platform::FileSystem& fs) {
  const std::string config = fs.UserConfigFolder();
  if (config.empty()) return {};
  const char separator = platform::kPathSeparator;
  return config + separator + platform::kProgramFolderName + separator + "records";
}

bool ReadSettings(const platform::FileSystem& fs, const std::string& path, SettingsValues& values) {
  if (!fs.FileExists(path)) return false;
  auto bytes = fs.ReadWholeFile(path, kMaxSettingsFileBytes);
  if (!bytes.ok()) return false;
  const IniDocument doc = IniDocument::Parse(bytes.value());
  values.Source = doc.GetText(kFiles, "Source", values.Source);
  values.Destination = doc.GetText(kFiles, "Destination", values.Destination);
  values.Language = doc.GetText(kOptions, "Language", values.Language);
  values.Sound = doc.GetText(kOptions, "Sound", values.Sound);
  for (const auto& [key, flag] : OptionKeys(values)) {
    *flag = doc.GetInt(kOptions, key, *flag ? 1 : 0) != 0;
  }
  // A value that is not a duration leaves the one in force.
  const std::string wait = doc.GetText(kOptions, kWaitForDevice, "");
  if (const std::optional<std::int64_t> ms = ParseWaitDuration(wait)) values.WaitForDeviceMs = *ms;
  return true;
}

platform::Status WriteSettings(const platform::FileSystem& fs, const std::string& path,
                               const SettingsValues& values) {
  const platform::Result<IniDocument> current = CurrentDocument(fs, path);
  if (!current.ok()) return current.status();  // what the file holds is kept
  // A text the reader would refuse is never written: the job goes first, then the lines of
  // others; the options and the language stay.
  SettingsValues without_job = values;
  without_job.Source.clear();
  without_job.Destination.clear();
  std::string text = TextWith(current.value(), values);
  if (!Readable(text)) text = TextWith(current.value(), without_job);
  if (!Readable(text)) text = TextWith(IniDocument(), without_job);
  if (!Readable(text)) {
    return platform::Status::Error(platform::ErrorKind::kTooLarge,
                                   "write '" + path + "': the values alone exceed " +
                                       std::to_string(kMaxSettingsFileBytes) + " bytes");
  }

  const std::string folder = platform::FolderOf(path);
  if (!folder.empty() && !fs.DirectoryExists(folder)) {
    if (platform::Status made = fs.CreateDirectories(folder); !made.ok()) return made;
  }
  return fs.ReplaceFile(path, text);
}

std::string DriveFixUp(std::string text, char separator) {
  const bool drive_relative = text.size() >= 2 &&
                              std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                              (text.size() == 2 || text[2] != separator);
  if (drive_relative) text.insert(2, 1, separator);
  return text;
}

}  // namespace tarnbeck::settings
