#include "settings/languages.h"

#include <variant>

#include "settings/ini_document.h"
#include "settings/text_case.h"

namespace tarnbeck::settings {
namespace {

using engine::LanguageText;

// Language files are small; a larger one is not a language file.
constexpr std::int64_t kMaxLanguageFileBytes = 1 << 20;
// The longest value taken from a language file, in characters.
constexpr std::size_t kMaxValueCharacters = 2047;

// The keys of a language file in the order they are read: a control's caption, or a language
// text held apart from any control.
using Target = std::variant<std::string_view, LanguageText>;
const std::pair<std::string_view, Target> kLanguageKeys[] = {
    {"F_Source", "F_Source"},
    {"F_Destination", "F_Destination"},
    {"F_El_Time", "F_El_Time"},
    {"F_Es_Time", "F_Es_Time"},
    {"F_CurrentSpeed", "F_CurrentSpeed"},
    {"F_AverSpeed", "F_AverSpeed"},
    {"F_IsCopied", "F_IsCopied"},
    {"F_TotalSize", "F_TotalSize"},
    {"F_SuccessSession", LanguageText::F_SuccessSession},
    {"F_AbortSession", LanguageText::F_AbortSession},
    {"GB_Sound", "GB_Sound"},
    {"CB_SaveSession", "CB_SaveSession"},
    {"CB_DelSuccessSession", "CB_DelSuccessSession"},
    {"CB_VerifyFiles", "CB_VerifyFiles"},
    {"CB_ExitOnEnd", "CB_ExitOnEnd"},
    {"BtStrt_Start", LanguageText::BtStrt_Start},
    {"BtStrt_Stop", LanguageText::BtStrt_Stop},
    {"BtExit", "BtExit"},
};

// At most kMaxValueCharacters characters, cut between two characters.
std::string Capped(std::string value) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
    if (++characters > kMaxValueCharacters) {
      value.resize(i);
      break;
    }
  }
  return value;
}

}  // namespace

std::vector<std::string> LanguageFolders(const platform::FileSystem& fs) {
  const std::string exe = fs.ExecutablePath();
  const std::size_t last = exe.rfind(platform::kPathSeparator);
  const std::string folder = last == std::string::npos ? std::string() : exe.substr(0, last);
  const char s = platform::kPathSeparator;
  return {folder, folder + s + ".." + s + "share" + s + "tarnbeck" + s + "lang"};
}

std::string FindLanguageFile(const AppContext& app, std::string_view name) {
  const std::string wanted = std::string(name) + ".lng";
  for (const std::string& folder : app.language_folders) {
    const std::string exact = folder + platform::kPathSeparator + wanted;
    if (app.engine.fs.FileExists(exact)) return exact;
    for (const std::string& entry : app.engine.fs.ListFolder(folder)) {
      const std::string path = folder + platform::kPathSeparator + entry;
      if (EqualsIgnoringCase(entry, wanted) && app.engine.fs.FileExists(path)) return path;
    }
  }
  return {};
}

void ApplyLanguage(AppContext& app, std::string_view name) {
  engine::JobContext& ctx = app.engine;
  const std::string path = FindLanguageFile(app, name);
  if (path.empty()) return;
  auto bytes = ctx.fs.ReadWholeFile(path, kMaxLanguageFileBytes);
  if (!bytes.ok()) return;
  const IniDocument doc = IniDocument::Parse(bytes.value());

  for (const auto& [key, target] : kLanguageKeys) {
    if (const auto* control_name = std::get_if<std::string_view>(&target)) {
      model::Control& control = *ctx.form.Find(*control_name);
      control.SetText(Capped(doc.GetText(name, key, control.Text())));
    } else {
      const LanguageText text = std::get<LanguageText>(target);
      ctx.texts.Set(text, Capped(doc.GetText(name, key, ctx.texts.Get(text))));
    }
  }
  ctx.form.BtStrt.SetText(
      ctx.texts.Get(ctx.job.CopyRunning ? LanguageText::BtStrt_Stop : LanguageText::BtStrt_Start));
  UseMessagesOf(ctx.texts, name);
}

void LanguageChanged(AppContext& app) {
  app.CurrentLanguage = app.engine.form.Cmb_Language.CurrentText();
  ApplyLanguage(app, app.CurrentLanguage);
}

void UseMessagesOf(engine::Texts& texts, std::string_view name) {
  texts.UseMessageTable(AsciiUpper(name) == "ENGLISH" ? engine::kEnglishMessages
                                                      : engine::kRussianMessages);
}

}  // namespace tarnbeck::settings
