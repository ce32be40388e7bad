// tarnbeck-cli: the copy engine without a window, for scripts, servers and benchmarks.
//
// It starts one job of the engine and reports what the job tells it: the engine's messages
// become lines on standard error, one line per file follows, and a terminal shows one live
// progress line.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/source_arguments.h"
#include "engine/copy_engine.h"
#include "engine/source_list.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/locale.h"
#include "platform/program_arguments.h"
#include "settings/languages.h"
#include "settings/settings_file.h"
#include "settings/texts.h"

namespace tarnbeck::cli {
namespace {

constexpr int kExitComplete = 0;
constexpr int kExitNotComplete = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// How often the progress line is redrawn, and how soon an interrupt is noticed.
constexpr std::int64_t kTickMs = 200;

// The messages' language when neither the command line nor a settings file names one.
constexpr std::string_view kDefaultLanguage = "English";

int Usage(const std::string& message) {
  std::fprintf(stderr, "tarnbeck-cli: %s\nTry 'tarnbeck-cli --help' for more information.\n",
               message.c_str());
  return kExitUsage;
}

// The job's source files: one source as it was given, several from their list.
std::vector<std::string> SourceFiles(const SourceListText& list) {
  if (list.count == 1) return {list.text};
  return engine::SplitSourceItems(list.text, list.count);
}

int Run(const Options& options, platform::InterruptRequests& interrupts) {
  const platform::FileSystem& fs = platform::SystemFileSystem();
  auto list = MakeSourceList(fs, options.sources);
  if (const auto* error = std::get_if<std::string>(&list)) return Usage(*error);
  const SourceListText& sources = std::get<SourceListText>(list);

  // The settings file is only read: its options and language stand unless the command line
  // gives its own.
  std::string language(kDefaultLanguage);
  bool verify = true;
  std::int64_t wait_ms = engine::kDefaultDeviceWaitMs;
  if (options.settings_file) {
    if (!fs.FileExists(*options.settings_file)) {
      return Usage("cannot read the settings file " + *options.settings_file);
    }
    // A file that cannot be read (or is too large to be one) leaves the window's built-in values,
    // as it does for the window.
    settings::SettingsValues values;
    (void)settings::ReadSettings(fs, *options.settings_file, values);
    language = values.Language;
    verify = values.Verify;
    wait_ms = values.WaitForDeviceMs;
  }
  settings::Texts texts;
  settings::UseMessagesOf(texts, options.language.value_or(language));

  Console console(platform::StandardErrorIsTerminal());
  ConsolePrompts prompts(console, texts, options.create_destination);
  FileReporter reporter(console);
  engine::CopyEngine engine;  // after everything its job uses, so that it is destroyed first

  const engine::StartResult started = engine.Start(
      engine::JobDescription{.sources = SourceFiles(sources),
                             .destination_folder = options.destination,
                             .verify = options.verify.value_or(verify),
                             .device_wait_ms = options.wait_for_device_ms.value_or(wait_ms)},
      engine::JobServices{.fs = fs,
                          .clock = platform::SystemClock(),
                          .prompts = prompts,
                          .observer = reporter,
                          .record_folder = settings::RecordFolder(fs)});
  // A refused start has said why.
  if (started != engine::StartResult::kStarted) return kExitNotComplete;

  const char decimal_separator = platform::DecimalSeparator();
  bool interrupted = false;
  while (!engine.Wait(kTickMs)) {
    if (interrupted) continue;  // the job ends the file under way, then itself
    // A job that has already reported its end is let finish.
    if (interrupts.WaitFor(0) && engine.Running()) {
      interrupted = true;
      console.EndLive();
      engine.RequestStop();  // what was written stays
      continue;
    }
    console.Live(ProgressLine(engine.Progress(), decimal_separator));
  }
  console.EndLive();
  // A stop that came after the last file had ended complete changed nothing.
  const bool all_complete =
      reporter.ended() == sources.count && reporter.complete() == sources.count;
  if (all_complete) return kExitComplete;
  return interrupted ? kExitInterrupted : kExitNotComplete;
}

}  // namespace
}  // namespace tarnbeck::cli

int main(int argc, char** argv) {
  using namespace tarnbeck::cli;
  // First, before any thread exists, so that every thread leaves the signals to the main loop.
  tarnbeck::platform::InterruptRequests interrupts;

  const std::vector<std::string> arguments = tarnbeck::platform::ProgramArguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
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
