#include "settings/settings_file.h"

#include <cctype>
#include <optional>

#include "engine/job_control.h"
#include "engine/source_list.h"
#include "settings/ini_document.h"

namespace tarnbeck::settings {
namespace {

constexpr std::string_view kFiles = "Files";
constexpr std::string_view kOptions = "Options";

// The option boxes' keys and names, in the order they are read and written.
constexpr std::string_view kOptionKeys[][2] = {
    {"SaveNotComplete", "CB_SaveSession"},
    {"DeleteComplete", "CB_DelSuccessSession"},
    {"Verify", "CB_VerifyFiles"},
    {"ExitOnEnd", "CB_ExitOnEnd"},
};

model::CheckBox& OptionBox(model::MainForm& form, std::string_view name) {
  return dynamic_cast<model::CheckBox&>(*form.Find(name));
}

// The number of characters of a UTF-8 text.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string FolderOf(const std::string& path) {
  const std::size_t last = path.rfind(platform::kPathSeparator);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

// The settings document as the file holds it now, so that a save keeps its other lines; an
// empty document when there is no file; nullopt for a file that cannot be read (or is too large),
// which a save must not replace with only its own keys.
std::optional<IniDocument> CurrentDocument(const AppContext& app) {
  const platform::FileSystem& fs = app.engine.fs;
  if (!fs.FileExists(app.settings_path)) return IniDocument();
  auto bytes = fs.ReadWholeFile(app.settings_path, kMaxSettingsFileBytes);
  if (!bytes.ok()) return std::nullopt;
  return IniDocument::Parse(bytes.value());
}

}  // namespace

std::string SettingsFilePath(const platform::FileSystem& fs) {
  const char separator = platform::kPathSeparator;
  const std::string config = fs.UserConfigFolder();
  const std::string in_config = config + separator + "tarnbeck" + separator + "tarnbeck.ini";
  const std::string exe = fs.ExecutablePath();
  const std::string folder = FolderOf(exe);
  if (folder.empty()) return in_config;  // the executable cannot be named
  std::string name = exe.substr(folder.size() + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  const std::string beside = folder + separator + name + ".ini";
  if (fs.FileExists(beside) || fs.DirectoryWritable(folder) || config.empty()) return beside;
  return in_config;
}

void LoadSettings(AppContext& app) {
  engine::JobContext& ctx = app.engine;
  model::MainForm& form = ctx.form;
  const platform::FileSystem& fs = ctx.fs;
  if (!fs.FileExists(app.settings_path)) return;
  auto bytes = fs.ReadWholeFile(app.settings_path, kMaxSettingsFileBytes);
  if (!bytes.ok()) return;
  const IniDocument doc = IniDocument::Parse(bytes.value());

  // The count is taken by start-up, once the command line has been looked at.
  const std::string list = doc.GetText(kFiles, "Source", ctx.job.SourceList().text);
  ctx.job.SetSourceList(list, engine::CountSourceItems(list));
  form.Ed_Destination.SetText(doc.GetText(kFiles, "Destination", form.Ed_Destination.Text()));

  app.CurrentLanguage = doc.GetText(kOptions, "Language", app.CurrentLanguage);
  form.Ed_Sound.SetText(doc.GetText(kOptions, "Sound", form.Ed_Sound.Text()));
  if (!fs.FileExists(form.Ed_Sound.Text())) form.Ed_Sound.SetText("");

  for (const auto& [key, box_name] : kOptionKeys) {
    model::CheckBox& box = OptionBox(form, box_name);
    box.SetTicked(doc.GetInt(kOptions, key, box.Ticked() ? 1 : 0) != 0);
  }
}

void SaveSettings(AppContext& app) {
  engine::JobContext& ctx = app.engine;
  model::MainForm& form = ctx.form;
  engine::EndRunningJob(ctx);

  std::optional<IniDocument> current = CurrentDocument(app);
  if (!current) return;  // what the file holds is kept
  IniDocument& doc = *current;
  std::string list = ctx.job.SourceList().text;
  if (form.CB_SaveSession.Ticked() && CharacterCount(list) > 3) {
    // Drive letters exist only where '\\' separates paths.
    if (platform::kPathSeparator == '\\') {
      list = DriveFixUp(std::move(list), platform::kPathSeparator);
      ctx.job.SetSourceList(list, ctx.job.SourceCount());
    }
    doc.Set(kFiles, "Source", list);
    doc.Set(kFiles, "Destination", form.Ed_Destination.Text());
  } else {
    doc.Set(kFiles, "Source", "");
    doc.Set(kFiles, "Destination", "");
  }
  doc.Set(kOptions, "Language", app.CurrentLanguage);
  doc.Set(kOptions, "Sound", form.Ed_Sound.Text());
  for (const auto& [key, box_name] : kOptionKeys) {
    doc.Set(kOptions, key, OptionBox(form, box_name).Ticked() ? "1" : "0");
  }

  // A file that cannot be written keeps what it held; the close goes on all the same.
  const std::string folder = FolderOf(app.settings_path);
  if (!folder.empty() && !ctx.fs.DirectoryExists(folder)) (void)ctx.fs.CreateDirectories(folder);
  (void)ctx.fs.ReplaceFile(app.settings_path, doc.Serialize());
}

std::string DriveFixUp(std::string text, char separator) {
  const bool drive_relative = text.size() >= 2 &&
                              std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                              (text.size() == 2 || text[2] != separator);
  if (drive_relative) text.insert(2, 1, separator);
  return text;
}

}  // namespace tarnbeck::settings
