// The process's surroundings: the user's decimal separator and language, the clock, interrupt and
// end requests.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/end_requests.h"
#include "platform/locale.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

// glibc's newlocale leaks its copy of LOCPATH on each call that loads a locale found there, as
// the compiled rows of LocaleTest do; builds with LeakSanitizer are told to expect it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace tarnbeck::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Compiles the locale `name` (e.g. "de_DE") into `folder` as "<name>.UTF-8"; false when the
// system has no locale compiler or no source for that locale.
bool CompileLocale(const std::string& folder, const std::string& name) {
  const std::string command =
      "localedef -i " + name + " -f UTF-8 '" + folder + "/" + name + ".UTF-8' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(LocaleTest, DecimalSeparatorComesFromTheEnvironmentAndLeavesTheProcessLocale) {
  TempDir locales;
  struct Row {
    std::string locale;
    bool compiled;  // built here with localedef under LOCPATH
    char expected;
  };
  const Row rows[] = {
      {"C", false, '.'},
      {"no_SUCH.locale", false, '.'},  // a locale that cannot be loaded
      {"de_DE", true, ','},
      {"fa_IR", true, '.'},  // its separator, U+066B, takes two bytes in UTF-8
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    std::string name = row.locale;
    if (row.compiled) {
      if (!CompileLocale(locales.path(), row.locale)) {
        GTEST_SKIP() << "localedef cannot build " << row.locale << " here";
      }
      name += ".UTF-8";
    }
    ScopedEnv locpath("LOCPATH", row.compiled ? std::optional(locales.path()) : std::nullopt);
    ScopedEnv lc_all("LC_ALL", name);
    EXPECT_EQ(DecimalSeparator(), row.expected);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  }
}

// The language of messages comes from LC_ALL, LC_MESSAGES and LANG in that order, the first that
// is set and not empty; only its language part counts, and "C" or "POSIX" is none.
TEST(LocaleTest, TheUsersLanguageIsTheFirstLocaleVariableSet) {
  struct Row {
    std::optional<std::string> lc_all, lc_messages, lang;
    std::string code;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, "ru_RU.UTF-8", "ru"},
      {std::nullopt, std::nullopt, "en_GB", "en"},
      {std::nullopt, "de_DE.UTF-8@euro", "ru_RU.UTF-8", "de"},
      {"RU", "de_DE", "en_US", "ru"},
      {"", "", "uk_UA.UTF-8", "uk"},  // empty is not set
      {std::nullopt, std::nullopt, "C.UTF-8", ""},
      {"POSIX", std::nullopt, "ru_RU.UTF-8", ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lang.value_or("(none)") + " -> " + row.code);
    ScopedEnv lc_all("LC_ALL", row.lc_all);
    ScopedEnv lc_messages("LC_MESSAGES", row.lc_messages);
    ScopedEnv lang("LANG", row.lang);
    EXPECT_EQ(UserLanguageCode(), row.code);
  }
}

// The clock counts milliseconds of the machine's monotonic time: 30 ms of steady time are 30 of
// its milliseconds (give or take one at either end), never seconds or microseconds.
TEST(ClockTest, CountsMillisecondsOfMonotonicTime) {
  const Clock& clock = SystemClock();
  const auto steady_start = std::chrono::steady_clock::now();
  const std::int64_t start = clock.NowMs();
  while (std::chrono::steady_clock::now() - steady_start < std::chrono::milliseconds(30)) {
  }
  const std::int64_t elapsed = clock.NowMs() - start;
  const auto steady_elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - steady_start)
                                  .count();
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, steady_elapsed + 1);
}

TEST(InterruptRequestsTest, ASignalBecomesARequestThatIsCollectedOnce) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    InterruptRequests requests;
    EXPECT_FALSE(requests.WaitFor(0));
    ASSERT_EQ(std::raise(signal), 0);  // blocked: it waits instead of ending the test
    EXPECT_TRUE(requests.WaitFor(60000));
    EXPECT_FALSE(requests.WaitFor(10));
  }
}

std::atomic<bool> handled{false};
extern "C" void NoteSignal(int) { handled = true; }

TEST(InterruptRequestsTest, TheEndDropsRequestsNotCollectedAndUnblocksTheSignals) {
  {
    InterruptRequests requests;
    ASSERT_EQ(std::raise(SIGINT), 0);
  }
  // Still running, so the pending request did not reach the default action; and the signal is
  // delivered again, to a handler of our own.
  ASSERT_NE(std::signal(SIGINT, NoteSignal), SIG_ERR);
  ASSERT_EQ(std::raise(SIGINT), 0);
  std::signal(SIGINT, SIG_DFL);
  EXPECT_TRUE(handled);
}

// Each end signal, sent to the process, becomes one request; raise() delivers it before it returns.
TEST(EndRequestsTest, EachEndSignalBecomesARequestCollectedOnce) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    EndRequests requests;
    ASSERT_GE(requests.ReadableWhenRequested(), 0);
    EXPECT_FALSE(requests.Collect());
    ASSERT_EQ(std::raise(signal), 0);  // handled: it does not end the test
    ASSERT_EQ(std::raise(signal), 0);
    EXPECT_TRUE(requests.Collect());
    EXPECT_FALSE(requests.Collect()) << "two signals, collected at once, are one request";
  }
}

// A signal ignored before (nohup, a background job) stays ignored, and at the end every signal
// has its former action again.
TEST(EndRequestsTest, AnIgnoredSignalStaysIgnoredAndTheFormerActionsComeBack) {
  struct Row {
    int signal;
    void (*before)(int);
    bool requested;
  };
  const Row rows[] = {
      {SIGHUP, SIG_IGN, false},
      {SIGINT, SIG_IGN, false},
      {SIGTERM, NoteSignal, true},
      {SIGHUP, SIG_DFL, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.signal);
    ASSERT_NE(std::signal(row.signal, row.before), SIG_ERR);
    handled = false;
    {
      EndRequests requests;
      ASSERT_EQ(std::raise(row.signal), 0);
      EXPECT_EQ(requests.Collect(), row.requested);
      EXPECT_FALSE(handled) << "the former handler ran while requests were taken";
    }
    struct sigaction after {};
    ASSERT_EQ(sigaction(row.signal, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, row.before);
    std::signal(row.signal, SIG_DFL);
  }
}

}  // namespace
}  // namespace tarnbeck::platform
