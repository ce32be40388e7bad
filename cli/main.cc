// tarnbeck-cli: the copy engine without a window, for scripts, servers and benchmarks.
//
// It drives the same window model and Start/Stop as the window does; message boxes become lines
// on standard error, and a terminal shows one live progress line.

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/source_arguments.h"
#include "engine/job_context.h"
#include "engine/job_control.h"
#include "engine/source_list.h"
#include "engine/texts.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/locale.h"
#include "platform/sound_player.h"
#include "settings/languages.h"
#include "settings/settings_file.h"
#include "ui/model/main_form.h"

namespace tarnbeck::cli {
namespace {

constexpr int kExitComplete = 0;
constexpr int kExitNotComplete = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// How often the progress line is redrawn, and how soon an interrupt is noticed.
constexpr std::int64_t kTickMs = 200;

int Usage(const std::string& message) {
  std::fprintf(stderr, "tarnbeck-cli: %s\nTry 'tarnbeck-cli --help' for more information.\n",
               message.c_str());
  return kExitUsage;
}

int Run(const Options& options, platform::InterruptRequests& interrupts) {
  const platform::FileSystem& fs = platform::SystemFileSystem();
  auto list = MakeSourceList(fs, options.sources);
  if (const auto* error = std::get_if<std::string>(&list)) return Usage(*error);
  const SourceListText& sources = std::get<SourceListText>(list);

  Console console(platform::StandardErrorIsTerminal());
  ConsoleDialogs dialogs(console, options.create_destination);
  FileReporter reporter(console);
  model::MainForm form(dialogs);
  engine::Texts texts;
  platform::SilentSoundPlayer sound;
  engine::JobState job;  // after everything its threads use, so that it is destroyed first
  engine::JobContext ctx{
      .form = form,
      .job = job,
      .texts = texts,
      .fs = fs,
      .clock = platform::SystemClock(),
      .sound = sound,
      .decimal_separator = platform::DecimalSeparator(),
      .observer = &reporter,
  };

  form.CB_DelSuccessSession.SetTicked(false);
  form.CB_ExitOnEnd.SetTicked(false);
  std::string language = "English";
  if (options.settings_file) {
    if (!fs.FileExists(*options.settings_file)) {
      return Usage("cannot read the settings file " + *options.settings_file);
    }
    settings::AppContext app{
        .engine = ctx, .settings_path = *options.settings_file, .language_folders = {}};
    settings::LoadSettings(app);  // the job itself comes from the command line below
    language = app.CurrentLanguage;
  }
  if (options.verify) form.CB_VerifyFiles.SetTicked(*options.verify);
  settings::UseMessagesOf(texts, options.language.value_or(language));
  job.SetSourceList(sources.text, sources.count);
  form.Ed_Source.SetText(engine::FormatSourceBox(sources.text, sources.count));
  form.Ed_Destination.SetText(options.destination);

  engine::StartStopClick(ctx);
  // A refused start has said why; a job may also have ended already, so ask for its worker.
  if (!job.CopyWorker.joinable()) return kExitNotComplete;

  while (!engine::WaitForCopyWorker(ctx, kTickMs)) {
    // A job that has already ended its last file is let finish; a click now would start another.
    if (interrupts.WaitFor(0) && job.JobActive) {
      console.EndLive();
      engine::StartStopClick(ctx);  // Stop: what was written stays
      return kExitInterrupted;
    }
    console.Live(ProgressLine(form));
  }
  engine::JoinCopyWorker(ctx);
  console.EndLive();
  const bool all_complete =
      reporter.finished() == sources.count && reporter.complete() == sources.count;
  return all_complete ? kExitComplete : kExitNotComplete;
}

}  // namespace
}  // namespace tarnbeck::cli

int main(int argc, char** argv) {
  using namespace tarnbeck::cli;
  // First, before any thread exists, so that every thread leaves the signals to the main loop.
  tarnbeck::platform::InterruptRequests interrupts;

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseArguments(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return Usage(error->message);
  if (const auto* info = std::get_if<InfoRequest>(&parsed)) {
    if (*info == InfoRequest::kHelp) {
      std::fputs(UsageText().c_str(), stdout);
    } else {
      std::printf("tarnbeck-cli %s\n", TARNBECK_VERSION);
    }
    return 0;
  }
  return Run(std::get<Options>(parsed), interrupts);
}
